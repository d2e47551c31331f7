// ZipFile: a member of a ZIP archive as a read-only, forward-only
// AbstractFile. Its name is the archive path, "?" and the member name;
// member names are matched without case for ASCII letters, and a '/' of
// the archive's entry matches a '\' of the requested name.
#pragma once
#include <memory>
#include <string>

#include "orvik/file.h"

namespace orvik {

class ZipFile : public AbstractFile {
 public:
  class Handle {
   public:
    virtual ~Handle() = default;
    virtual bool open(const char* archive, const char* member) = 0;
    virtual bool close() = 0;
    // Bytes read, 0 at the end of the member, negative on a damaged member.
    virtual int read(void* buffer, int count) = 0;
    virtual int tell() = 0;
    virtual bool is_open() = 0;
  };

  // One archive handle with its member opened.
  class ReadHandle : public Handle {
   public:
    ReadHandle() = default;
    ~ReadHandle() override;
    bool open(const char* archive, const char* member) override;
    bool close() override;
    int read(void* buffer, int count) override;
    int tell() override;
    bool is_open() override { return archive_ != nullptr; }

   private:
    void* archive_ = nullptr;  // minizip's unzFile
    unsigned long crc_ = 0;        // of the bytes delivered so far
    unsigned long want_crc_ = 0;   // the entry's stored checksum
    unsigned long long size_ = 0;  // the entry's stored size
    unsigned long long done_ = 0;  // bytes delivered
  };

  ZipFile();
  ~ZipFile() override;

  // Splits the name at its first "?"; a name without "?" or a mode with
  // the output bit throws "NOT IMPLEMENTED".
  bool do_open(const char* name, int mode) override;
  bool do_close() override;
  // Refused with "NOT IMPLEMENTED".
  int size() override;
  bool flush() override;
  int write(const void* buffer, int count) override;
  const ErrorInfo* error_info() override;

  int read(void* buffer, int count) override;
  // Forward only: from the beginning (a target before the current position
  // is refused) or from the current position (a negative offset is
  // refused); the bytes skipped are read in pieces of at most 512 bytes.
  int seek(int offset, int direction) override;
  int tell();

  const std::string& name() const { return name_; }

 private:
  int skip_(int count);

  std::unique_ptr<Handle> handle_;
  std::string name_;
};

// Whether an archive's entry name matches a requested member name.
bool zip_member_name_matches(const char* entry, const char* requested);

}  // namespace orvik
