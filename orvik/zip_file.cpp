// ZipFile: read-only, forward-only access to a member of a ZIP archive
// through minizip; the member is found by walking the archive's entries with
// the library's own name comparison.
#include "orvik/zip_file.h"

#include <unzip.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "orvik/exception.h"
#include "orvik/log.h"
#include "orvik/path.h"

namespace orvik {

// Compares one character at a time after folding ASCII letters to upper case. An entry '/' also
// matches a requested '\', but not the other way round: entry "Data/Map.bin" matches
// "data\map.bin", while entry "a\b" does not match "a/b".
bool zip_member_name_matches(const char* entry, const char* requested) {
  if (!entry || !requested) return false;
  for (;; ++entry, ++requested) {
    char e = *entry, r = *requested;
    // Both names must end together, so a name that is only a prefix of the other never matches.
    if (e == '\0' || r == '\0') return e == r;
    if (e >= 'a' && e <= 'z') e = static_cast<char>(e - 'a' + 'A');
    if (r >= 'a' && r <= 'z') r = static_cast<char>(r - 'a' + 'A');
    if (e == r) continue;
    if (e == '/' && r == '\\') continue;
    return false;
  }
}

namespace {

// Finds the entry named `member` and makes it the current one.
bool locate_member(unzFile zip, const char* member) {
  // One name buffer is reused for every entry of the walk.
  std::vector<char> name;
  for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
    unz_file_info64 info;
    // This first query only fetches the entry's name length; any library failure ends the search
    // as not found.
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    // Entry names are at most 65535 bytes (a 16-bit field); a name with a
    // NUL inside never matches.
    std::size_t len = static_cast<std::size_t>(info.size_filename);
    // The match is one character for one character, so only entries whose length equals the
    // requested name's length are read at all.
    if (len != std::strlen(member)) continue;
    // One byte more than the name, so the library has room to terminate it.
    name.assign(len + 1, '\0');
    if (unzGetCurrentFileInfo64(zip, nullptr, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
      return false;
    // A name with a NUL inside would compare as a shorter string, so such entries are skipped.
    if (std::memchr(name.data(), '\0', len) == nullptr && zip_member_name_matches(name.data(), member)) return true;
  }
  // The walk ran to the end of the entry list, or the library stopped it: not found, and no entry
  // is left current for the caller.
  return false;
}

}  // namespace

// ---- ReadHandle ----

ZipFile::ReadHandle::~ReadHandle() { close(); }

bool ZipFile::ReadHandle::open(const char* archive, const char* member) {
  // A handle that already holds an archive refuses a second open.
  if (archive_ || !archive || !member) return false;
  std::string path = resolve_path(archive);
  unzFile zip = unzOpen64(path.c_str());
  if (!zip) return false;
  unz_file_info64 info;
  // locate_member leaves the found entry current, so the info read here (checksum and size)
  // belongs to that member.
  if (locate_member(zip, member) &&
      unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
      unzOpenCurrentFile(zip) == UNZ_OK) {
    archive_ = zip;
    // crc32 over no data gives the checksum's start value, which read extends piece by piece.
    crc_ = crc32(0L, Z_NULL, 0);
    want_crc_ = info.crc;
    size_ = info.uncompressed_size;
    done_ = 0;
    return true;
  }
  // On any failure the archive is closed again and the handle stays unopened.
  unzClose(zip);
  return false;
}

bool ZipFile::ReadHandle::close() {
  if (!archive_) return false;
  unzFile zip = static_cast<unzFile>(archive_);
  archive_ = nullptr;
  // The result of closing the member is ignored; only the archive close decides the returned
  // value.
  unzCloseCurrentFile(zip);
  return unzClose(zip) == UNZ_OK;
}

int ZipFile::ReadHandle::read(void* buffer, int count) {
  if (!archive_ || !buffer || count <= 0) return 0;
  int n = unzReadCurrentFile(static_cast<unzFile>(archive_), buffer, static_cast<unsigned>(count));
  if (n > 0) {
    crc_ = crc32(crc_, static_cast<const Bytef*>(buffer), static_cast<uInt>(n));
    done_ += static_cast<unsigned long long>(n);
    // The last piece is handed out only when the whole member checks out.
    if (done_ >= size_ && crc_ != want_crc_) return UNZ_CRCERROR;
  } else if (n == 0 && (done_ != size_ || crc_ != want_crc_)) {
    return UNZ_CRCERROR;  // the member ended early
  }
  // Negative library results pass through unchanged as the damaged-member signal.
  return n;
}

int ZipFile::ReadHandle::tell() {
  if (!archive_) return -1;
  // unztell counts bytes of the uncompressed member, narrowed here to int.
  return static_cast<int>(unztell(static_cast<unzFile>(archive_)));
}

// ---- ZipFile ----

ZipFile::ZipFile() = default;

ZipFile::~ZipFile() {
  if (is_open()) close();
}

bool ZipFile::do_open(const char* name, int m) {
  if (is_open()) return false;
  // Splits at the first '?': "maps.zip?dir/a.bin" opens archive "maps.zip" and member "dir/a.bin".
  const char* q = name ? std::strchr(name, '?') : nullptr;
  if (!q || (m & mode::output)) throw_exception("NOT IMPLEMENTED");
  std::string archive(name, q);
  // A fresh handle is made for each open, and the full name is kept for log messages even when the
  // open below fails.
  handle_ = std::make_unique<ReadHandle>();
  name_ = name;
  return handle_->open(archive.c_str(), q + 1);
}

bool ZipFile::do_close() {
  // Returns false when there is no handle or nothing is open; otherwise the handle is dropped
  // whatever its close reports.
  if (!handle_ || !is_open()) return false;
  bool ok = handle_->close();
  handle_.reset();
  return ok;
}

int ZipFile::read(void* buffer, int count) {
  if (!handle_) return 0;
  int n = handle_->read(buffer, count);
  // A damaged member is logged and reported as 0, so callers see it the same as the end of data.
  if (n < 0) {
    io::log_error().entry() << "'" << name_ << "' reading failed: damaged archive member (" << n << ")." << std::endl;
    return 0;
  }
  return n;
}

int ZipFile::tell() { return handle_ ? handle_->tell() : -1; }

// Skips by reading and discarding: 1300 bytes go as reads of 512, 512 and 276. Returns the new
// position, or -1 when the member ends or is damaged first.
int ZipFile::skip_(int count) {
  char piece[512];
  int here = tell();
  int skipped = 0;
  while (skipped < count) {
    int want = count - skipped < 512 ? count - skipped : 512;
    int n = read(piece, want);
    if (n <= 0) return -1;
    skipped += n;
  }
  // The position taken before the loop plus the bytes read gives the new position without another
  // tell.
  return here + skipped;
}

int ZipFile::seek(int offset, int direction) {
  if (!handle_) return -1;
  if (direction == seek_dir::begin) {
    if (offset < 0) return -1;
    int here = tell();
    if (offset < here) throw_exception("NOT IMPLEMENTED");
    // At position 100, seek(300, begin) reads and drops 200 bytes; seek(100, begin) reads nothing.
    return offset == here ? here : skip_(offset - here);
  }
  if (direction == seek_dir::current) {
    if (offset == 0) return tell();
    if (offset < 0) throw_exception("NOT IMPLEMENTED");
    return skip_(offset);
  }
  if (direction == seek_dir::end) throw_exception("NOT IMPLEMENTED");
  // Any other direction value moves nothing and returns 0.
  return 0;
}

int ZipFile::size() { throw_exception("NOT IMPLEMENTED"); }
bool ZipFile::flush() { throw_exception("NOT IMPLEMENTED"); }
int ZipFile::write(const void*, int) { throw_exception("NOT IMPLEMENTED"); }
const ErrorInfo* ZipFile::error_info() { throw_exception("NOT IMPLEMENTED"); }

}  // namespace orvik
