// File objects over memory mappings. A file is read in place through its
// mapped view; a file being written is mapped with room to spare, grows as
// data is written, and is cut to its real length when it is closed.
//
// Every open file object is kept in a process-wide list (guarded by a lock)
// and closed at process exit if its owner did not close it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {
class File;
class Mapping;
}  // namespace plat

enum : uint32_t {
  fileFLAG_OWN_RECORD = 0x400000,  // the record was allocated by the open function
  fileFLAG_WRITE = 0x800000,       // opened for writing
  fileFLAG_STRUCTURED = 0x1000000, // structured file: header image written at close
};

// Size of the header image of a structured file.
constexpr size_t fileHEADER_SIZE = 64;

struct MappedFile {
  MappedFile* next;        // next open file object
  char* name;              // owned copy of the path
  uint32_t flags;
  plat::File* handle;
  plat::Mapping* mapping;
  size_t size;             // logical length of the data
  size_t position;         // end of the last write
  uint8_t* view;           // the mapped data; null for an empty read file
                           // (a write that grows the mapping may move it)
  size_t mappedSize;       // length of the current mapping
  size_t growStep;         // minimum growth of a writable mapping
  void (*freeFn)(void*);   // frees the name and an allocated record
  uint8_t header[fileHEADER_SIZE];  // header image of a structured file
};

// Opens an existing file read-only and maps it whole, into `record` (or a
// new record when null; a record that is still open is closed first). Null on failure; fileLastCode() tells why:
// 0, -17 (cannot open or map) or -2 (no memory). Nothing is reported.
MappedFile* fileOpenMapped(MappedFile* record, const char* path);
// The same, reporting a failure with the path (and breaking into the
// debugger on Retry).
MappedFile* fileOpenMappedChecked(MappedFile* record, const char* path);
// Creates (or empties) a file for reading and writing, mapped with
// `initialSize` bytes (0: nothing mapped until the first write) and grown
// by at least `growStep` bytes. Codes -18 (cannot create) or -2.
MappedFile* fileCreateMapped(MappedFile* record, const char* path, size_t initialSize, size_t growStep);
MappedFile* fileCreateMappedChecked(MappedFile* record, const char* path, size_t initialSize, size_t growStep);
// Code of the last open or create on this thread.
int fileLastCode();

// Copies `length` bytes of `source` (or reserves them when null) to
// `offset` (-1: the end of the last write), growing the mapping as needed.
// 0, or a negative code: -66 a null record or an empty read file, -20 a
// file not opened for writing, -39 a bad offset, and the growth's failure
// (-2 no memory or size overflow, -25 disk full, -28 access denied, -20
// other), which is reported.
int fileWriteAt(MappedFile* file, int64_t offset, const void* source, size_t length);
// The same, reporting any failure with the file's path.
int fileWriteAtChecked(MappedFile* file, int64_t offset, const void* source, size_t length);

// Closes an open file object: unmaps it, cuts a written file to
// `keepLength` bytes (0: to its size), closes the handle, frees the name and
// an allocated record. A null record or one that is not open is ignored.
void fileClose(MappedFile* file, size_t keepLength = 0);
// Number of open file objects.
int fileOpenCount();
// Closes every open file object (what runs at process exit).
void fileCloseAll();
