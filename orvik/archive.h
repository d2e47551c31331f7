// Archive formats: a path that runs through an archive (data/pack/img.bmp
// with data/pack.zip holding img.bmp) opens the member. Kinds register with
// the process-wide ArcFormatsManager for their lifetime; ZipFormat is the
// ZIP kind.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "orvik/stream_buf.h"

namespace orvik::io {

class ArcFormat {
 public:
  // Registers the kind with the manager.
  ArcFormat(std::vector<std::string> extensions);
  // Unregisters it.
  virtual ~ArcFormat();
  ArcFormat(const ArcFormat&) = delete;
  ArcFormat& operator=(const ArcFormat&) = delete;

  virtual bool can_open(const std::string& archive, const std::string& member) = 0;
  // A new stream buffer for the member, or null.
  virtual BasicFileBuf* open(const std::string& archive, const std::string& member) = 0;

  const std::vector<std::string>& extensions() const { return extensions_; }
  int extension_count() const { return static_cast<int>(extensions_.size()); }

 private:
  std::vector<std::string> extensions_;
};

class ZipFormat : public ArcFormat {
 public:
  ZipFormat();
  ~ZipFormat() override;
  bool can_open(const std::string& archive, const std::string& member) override;
  BasicFileBuf* open(const std::string& archive, const std::string& member) override;
};

class ArcFormatsManager {
 public:
  class Predicate {
   public:
    virtual ~Predicate() = default;
    virtual bool operator()(ArcFormat& kind, const std::string& archive, const std::string& member) = 0;
  };

  // Opens the member with the kind and keeps the buffer.
  class Open : public Predicate {
   public:
    ~Open() override;
    bool operator()(ArcFormat& kind, const std::string& archive, const std::string& member) override;
    // Hands the buffer over to the caller.
    BasicFileBuf* release();
    BasicFileBuf* buffer() const { return buffer_; }

   private:
    BasicFileBuf* buffer_ = nullptr;
  };

  static ArcFormatsManager& instance();

  void add(ArcFormat* kind);
  void remove(ArcFormat* kind);

  // The kind for which the predicate succeeded on one of the archives the
  // path may run through, or null. A path without a folder finds nothing.
  ArcFormat* find(const std::string& path, Predicate& predicate);
  // A stream buffer for the path (never null): the plain file when it
  // opens, else an archive member, else the closed plain buffer, whose
  // error_info describes the failed open. The caller owns it.
  BasicFileBuf* open_member(const std::string& path);

 private:
  ArcFormatsManager() = default;
  std::vector<ArcFormat*> kinds_;
};

}  // namespace orvik::io
