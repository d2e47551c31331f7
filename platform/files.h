// Files and folders: path resolution with Windows-style names, existence
// tests, directory listing, file handles and memory mappings.
//
// Every function that takes a path accepts '\' as well as '/' between
// components, and a path whose exact spelling does not exist is resolved
// case-insensitively component by component (so "data/board.txt" finds
// "DATA/board.txt"). A component that matches nothing is kept as given, so
// new files are created with the caller's spelling inside resolved folders.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plat {

// Why the last operation of a File or Mapping failed.
enum class FileError {
  none = 0,
  not_found,      // no such file or folder
  access_denied,  // permissions, read-only file system, locked
  exists,         // exclusive create of an existing file
  no_space,       // disk or quota full
  too_large,      // size beyond what the file system or address space allows
  no_memory,
  bad_argument,
  io,             // anything else
};
const char* file_error_text(FileError error);

// '\' turned into '/'; nothing else changes.
std::string normalize_separators(std::string path);
// The path as it exists on disk (see above). An empty path stays empty.
std::string resolve_path(const std::string& path);

// True when the path names an existing file or folder.
bool file_exists(const std::string& path);
bool is_directory(const std::string& path);
// Length of an existing file in bytes, or -1.
int64_t file_size(const std::string& path);

struct DirEntry {
  std::string name;
  bool is_dir = false;
};
// The entries of a folder without "." and "..", sorted by name. Returns
// false (and leaves `out` empty) when the folder cannot be read.
bool list_dir(const std::string& dir, std::vector<DirEntry>& out);

bool remove_file(const std::string& path);
// Replaces `to` atomically when it exists.
bool rename_file(const std::string& from, const std::string& to);
bool make_dir(const std::string& path);
bool remove_dir(const std::string& path);  // the folder must be empty

// A file handle. Move-only; closes itself when destroyed.
class File {
 public:
  // Open modes, combined with '|'.
  enum Mode : unsigned {
    open_read = 1,
    open_write = 2,
    open_create = 4,     // create when missing (with open_write)
    open_truncate = 8,   // cut to length 0 on open (with open_write)
    open_append = 16,    // every write goes to the end
    open_exclusive = 32, // with open_create: fail when the file exists
  };
  enum class Seek { begin, current, end };

  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens the path (resolved as above). False on failure, see error().
  bool open(const std::string& path, unsigned mode);
  // Closes the handle; false when the close reported an error.
  bool close();
  bool is_open() const { return fd_ >= 0; }
  bool writable() const { return (mode_ & open_write) != 0; }

  // Bytes read (0 at the end of the file), or -1.
  int64_t read(void* buffer, size_t length);
  // Writes everything; the length, or -1.
  int64_t write(const void* buffer, size_t length);
  // New position from the start of the file, or -1.
  int64_t seek(int64_t offset, Seek from);
  int64_t tell() const;
  // Current length in bytes, or -1.
  int64_t size() const;
  // Sets the file's length (cuts or extends with zeros).
  bool truncate(uint64_t length);
  // Reserves disk blocks up to `length` so that the file can be written
  // through a mapping without running out of space later.
  bool reserve(uint64_t length);
  bool sync();
  // Takes an advisory lock that keeps other processes (and other handles
  // that try the same) from opening the file shared; false when taken.
  bool lock_exclusive();

  FileError error() const { return error_; }
  // Descriptor number for the platform layer's own use.
  int native() const { return fd_; }

 private:
  int fd_ = -1;
  unsigned mode_ = 0;
  mutable FileError error_ = FileError::none;
};

// A memory mapping of a file, shared with the file (writes through a
// read-write mapping reach the file). Move-only; unmaps itself when
// destroyed. A read-write mapping keeps its own duplicate of the file's
// handle, so it can grow after the File is closed.
class Mapping {
 public:
  enum class Access { read, read_write };

  Mapping() = default;
  ~Mapping();
  Mapping(Mapping&& other) noexcept;
  Mapping& operator=(Mapping&& other) noexcept;
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;

  // Maps the first `length` bytes of the file (length > 0). A read mapping
  // must lie inside the file; a read-write mapping extends the file (with
  // reserved blocks) to `length` when it is shorter.
  bool map(const File& file, size_t length, Access access);
  // Grows a read-write mapping, and the file under it, to `new_length`
  // bytes. The data may move. On failure the mapping, its data and the
  // file's length are as before.
  bool grow(size_t new_length);
  // Writes changed pages back to the file.
  bool flush();
  void unmap();

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool is_mapped() const { return data_ != nullptr; }
  bool writable() const { return fd_ >= 0; }
  FileError error() const { return error_; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  int fd_ = -1;  // own duplicate handle of a read-write mapping
  FileError error_ = FileError::none;
};

// Opens a stdio stream with an fopen mode ("r", "w", "a", each optionally
// with '+' and 'b' or 't'; 't' and 'b' mean the same here). With
// `deny_sharing` the file also takes the exclusive lock of
// File::lock_exclusive before anything is changed ("w" truncates only once
// the lock is held). Null on failure.
std::FILE* open_stream(const std::string& path, const std::string& mode, bool deny_sharing);

// Test hook: the next `count` calls of Mapping::grow fail with `error`
// without touching the mapping (count 0 ends the injection).
void test_fail_mapping_growth(int count, FileError error = FileError::no_space);

}  // namespace plat
