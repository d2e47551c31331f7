// The archive formats manager: finds the archive a path may run through and
// opens the member inside it; and ZipFormat, the ZIP kind.
#include "orvik/archive.h"

#include <algorithm>

#include "orvik/zip_file.h"

namespace orvik::io {

// ---- ArcFormat ----

ArcFormat::ArcFormat(std::vector<std::string> extensions) : extensions_(std::move(extensions)) {
  // The manager keeps only this raw pointer, so the destructor must remove it again before the
  // kind goes away.
  ArcFormatsManager::instance().add(this);
}

ArcFormat::~ArcFormat() { ArcFormatsManager::instance().remove(this); }

// ---- ArcFormatsManager ----

ArcFormatsManager& ArcFormatsManager::instance() {
  // Built on the first call, so a kind that registers from its constructor finds it already
  // constructed.
  static ArcFormatsManager manager;
  return manager;
}

void ArcFormatsManager::add(ArcFormat* kind) {
  if (kind) kinds_.push_back(kind);
}

void ArcFormatsManager::remove(ArcFormat* kind) {
  auto it = std::find(kinds_.begin(), kinds_.end(), kind);
  if (it != kinds_.end()) kinds_.erase(it);
}

ArcFormat* ArcFormatsManager::find(const std::string& path, Predicate& predicate) {
  // Drive ("X:"), then the folder up to and including its last separator.
  std::size_t drive_len = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  std::size_t last_sep = path.find_last_of("\\/");
  // A path whose only separator, if any, lies inside the drive part has no folder to look through.
  if (last_sep == std::string::npos || last_sep < drive_len) return nullptr;
  std::string drive = path.substr(0, drive_len);
  std::string folder = path.substr(drive_len, last_sep + 1 - drive_len);
  std::string file = path.substr(last_sep + 1);

  // Walks a copy, so a predicate that adds or removes kinds cannot invalidate the iteration.
  for (ArcFormat* kind : std::vector<ArcFormat*>(kinds_)) {
    for (const std::string& ext : kind->extensions()) {
      std::size_t p = folder.size() - 1;  // the folder's trailing separator
      // p == 0 ends the walk: a separator at the folder's start would give an empty archive name.
      while (p != 0 && p != std::string::npos) {
        std::string archive = drive + folder.substr(0, p);
        std::string member = folder.substr(p + 1) + file;
        if (predicate(*kind, archive, member)) return kind;
        if (predicate(*kind, archive + "." + ext, member)) return kind;
        p = folder.find_last_of("\\/", p - 1);
      }
    }
  }
  return nullptr;
}

BasicFileBuf* ArcFormatsManager::open_member(const std::string& path) {
  auto plain = std::make_unique<FileBuf>(path, mode::input | mode::binary);
  // An existing plain file wins over an archive member with the same path.
  if (plain->is_open()) return plain.release();
  Open open;
  if (find(path, open)) return open.release();
  return plain.release();
}

ArcFormatsManager::Open::~Open() { delete buffer_; }

bool ArcFormatsManager::Open::operator()(ArcFormat& kind, const std::string& archive, const std::string& member) {
  BasicFileBuf* result = kind.open(archive, member);
  // When the kind returns the buffer already held, it is kept rather than deleted; a null result
  // frees the previous buffer and reports failure.
  if (result != buffer_) {
    delete buffer_;
    buffer_ = result;
  }
  return buffer_ != nullptr;
}

BasicFileBuf* ArcFormatsManager::Open::release() {
  BasicFileBuf* b = buffer_;
  buffer_ = nullptr;
  return b;
}

// ---- ZipFormat ----

ZipFormat::ZipFormat() : ArcFormat({"zip"}) {}

ZipFormat::~ZipFormat() = default;

BasicFileBuf* ZipFormat::open(const std::string& archive, const std::string& member) {
  auto file = std::make_unique<ZipFile>();
  // Archive and member are joined by "?" for the ZIP file's open; on failure the unique_ptr frees
  // the file.
  if (!file->open(archive + "?" + member, mode::input | mode::binary)) return nullptr;
  return new ZipFileBuf(file.release());
}

bool ZipFormat::can_open(const std::string& archive, const std::string& member) {
  // Opening is the test: the buffer is destroyed as soon as it is known to exist.
  std::unique_ptr<BasicFileBuf> b(open(archive, member));
  return b != nullptr;
}

}  // namespace orvik::io
