// File objects over memory mappings, the process-wide list of open file
// objects and its closer at process exit.
#include "base/mapfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "base/mem.h"
#include "base/report_retry.h"
#include "platform/files.h"

namespace {

// Per-thread result of the last open or create on the calling thread. fail sets it, and a success
// clears it to 0. fileLastCode and the Checked wrappers read it.
thread_local int g_lastCode = 0;

// Guards both g_openFiles and g_closerRegistered. Every walk or change of the list happens under
// it.
std::mutex g_listLock;
// Head of the open list, chained through each record's next field. linkOpen pushes new records at
// the front.
MappedFile* g_openFiles = nullptr;
bool g_closerRegistered = false;

// Membership in the list is what makes a record open. fileClose and prepareRecord use this test to
// ignore or reuse records.
bool isOpen(const MappedFile* f) {  // caller holds g_listLock
  for (MappedFile* p = g_openFiles; p; p = p->next)
    if (p == f) return true;
  return false;
}

// Walks the cells that hold the pointers rather than the records, so the head and an inner record
// are removed the same way. A record not in the list leaves the list unchanged.
void unlinkOpen(MappedFile* f) {  // caller holds g_listLock
  for (MappedFile** cell = &g_openFiles; *cell; cell = &(*cell)->next) {
    if (*cell == f) {
      *cell = f->next;
      f->next = nullptr;
      return;
    }
  }
}

void closeAtExit() { fileCloseAll(); }

// The exit closer is registered on the first link only, under the lock, so it is registered once
// even when threads race.
void linkOpen(MappedFile* f) {
  std::lock_guard<std::mutex> lock(g_listLock);
  if (!g_closerRegistered) {
    g_closerRegistered = true;
    std::atexit(closeAtExit);
  }
  f->next = g_openFiles;
  g_openFiles = f;
}

// Writes byte by byte, whatever the host's byte order. For example, 0x01020304 is stored as 04 03
// 02 01.
void storeLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t loadLE32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Releases everything the record holds (and the record itself when the
// open function allocated it, unless `keepRecord`); it must not be listed.
void releaseRecord(MappedFile* f, size_t keepLength, bool keepRecord = false) {
  // The calls below may change errno. It is restored at the end so that a release done by fail
  // leaves the failed call's errno in place.
  int savedErrno = errno;
  // The header image is copied only when the mapping holds at least fileHEADER_SIZE bytes, so the
  // memcpy stays inside the view.
  if ((f->flags & fileFLAG_STRUCTURED) && (f->flags & fileFLAG_WRITE) && f->view &&
      f->mappedSize >= fileHEADER_SIZE) {
    // Word 5 of the header, bit 0: the file was closed cleanly.
    storeLE32(f->header + 20, loadLE32(f->header + 20) | 1u);
    std::memcpy(f->view, f->header, fileHEADER_SIZE);
  }
  // The mapping is dropped before the handle is cut and closed.
  delete f->mapping;
  f->mapping = nullptr;
  f->view = nullptr;
  if (f->handle) {
    // A keepLength of 0 cuts to the logical size. For example, a mapping grown to 69632 bytes with
    // a size of 1000 leaves a 1000-byte file.
    if (f->flags & fileFLAG_WRITE) f->handle->truncate(keepLength ? keepLength : f->size);
    delete f->handle;
    f->handle = nullptr;
  }
  // Falls back to memFree when the record carries no free function.
  void (*freeFn)(void*) = f->freeFn ? f->freeFn : memFree;
  freeFn(f->name);
  f->name = nullptr;
  // Only a record this module allocated is freed. prepareRecord passes keepRecord because it
  // reuses the caller's storage.
  if ((f->flags & fileFLAG_OWN_RECORD) && !keepRecord) freeFn(f);
  errno = savedErrno;
}

// A cleared record: the caller's (closed first when it is still open) or
// a new one. Null when none can be allocated.
MappedFile* prepareRecord(MappedFile* record, const char* path) {
  // The caller's record is unlinked and released under the same check, so a still-open record
  // never stays in the list while it is cleared.
  if (record) {
    bool open;
    {
      std::lock_guard<std::mutex> lock(g_listLock);
      open = isOpen(record);
      if (open) unlinkOpen(record);
    }
    uint32_t own = record->flags & fileFLAG_OWN_RECORD;
    if (open) releaseRecord(record, 0, true);  // a still-open record is closed first
    *record = MappedFile{};
    // A reused record that was open keeps OWN_RECORD, so a later close still frees it. A record
    // that was not open is the caller's storage, and its flags start at 0.
    record->flags = open ? own : 0;
  } else {
    record = static_cast<MappedFile*>(memHooks.alloc2(sizeof(MappedFile)));
    if (!record) return nullptr;
    *record = MappedFile{};
    record->flags = fileFLAG_OWN_RECORD;
  }
  record->freeFn = memFree;
  size_t n = std::strlen(path) + 1;
  record->name = static_cast<char*>(memHooks.alloc2(n));
  record->handle = new (std::nothrow) plat::File;
  // On a partial failure, whichever of the name and handle exists is freed, and the record too
  // when it is owned.
  if (!record->name || !record->handle) {
    releaseRecord(record, 0);
    return nullptr;
  }
  std::memcpy(record->name, path, n);
  return record;
}

// Always returns null, so that callers can write return fail(...). A null record means there is
// nothing to release.
MappedFile* fail(MappedFile* f, int code) {
  if (f) releaseRecord(f, 0);
  g_lastCode = code;
  errState().code = code;
  return nullptr;
}

int codeOf(plat::FileError e) {
  switch (e) {
    case plat::FileError::no_memory:
    // A platform size limit is reported like a lack of memory (-2).
    case plat::FileError::too_large: return -2;
    case plat::FileError::no_space: return -25;
    case plat::FileError::access_denied: return -28;
    default: return -20;
  }
}

// Makes the mapping at least `needed` bytes long, growing by at least the
// growth step; reports a failure. The old mapping stays usable on failure.
int growMapping(MappedFile* f, size_t needed) {
  // Example: with mappedSize 4096, growStep 65536 and needed 5000, growth is 65536 and the new
  // length is 69632.
  size_t growth = needed - f->mappedSize;
  if (growth < f->growStep) growth = f->growStep;
  // fileWriteAt has already checked that needed itself fits.
  if (growth > SIZE_MAX - f->mappedSize) growth = needed - f->mappedSize;  // the step alone overflows
  size_t length = f->mappedSize + growth;
  bool ok;
  // Preset for the case where no Mapping object could be allocated, so there is no object to ask
  // for its error.
  plat::FileError error = plat::FileError::no_memory;
  // A file created with initialSize 0 is mapped for the first time here.
  if (!f->mapping) {
    f->mapping = new (std::nothrow) plat::Mapping;
    ok = f->mapping && f->mapping->map(*f->handle, length, plat::Mapping::Access::read_write);
  } else {
    ok = f->mapping->grow(length);
  }
  if (f->mapping) error = f->mapping->error();
  if (!ok) {
    int code = codeOf(error);
    baseReportCodeFile(code, f->name);
    return code;
  }
  // The view and its size are taken from the mapping again, because growing may move it.
  f->view = f->mapping->data();
  f->mappedSize = f->mapping->size();
  return 0;
}

}  // namespace

int fileLastCode() { return g_lastCode; }

MappedFile* fileOpenMapped(MappedFile* record, const char* path) {
  // An empty or null path is refused before anything is allocated.
  if (!path || !*path) return fail(nullptr, -17);
  MappedFile* f = prepareRecord(record, path);
  if (!f) return fail(nullptr, -2);
  if (!f->handle->open(path, plat::File::open_read)) return fail(f, -17);
  int64_t length = f->handle->size();
  if (length < 0) return fail(f, -17);
  f->size = f->mappedSize = static_cast<size_t>(length);
  // A zero-length file is not mapped, and its view stays null.
  if (length > 0) {
    f->mapping = new (std::nothrow) plat::Mapping;
    if (!f->mapping) return fail(f, -2);
    if (!f->mapping->map(*f->handle, f->size, plat::Mapping::Access::read)) return fail(f, -17);
    f->view = f->mapping->data();
  }
  g_lastCode = 0;
  // The record is linked last, so a failed open never appears in the list.
  linkOpen(f);
  return f;
}

MappedFile* fileOpenMappedChecked(MappedFile* record, const char* path) {
  MappedFile* f = fileOpenMapped(record, path);
  if (!f) baseReportCodeFile(g_lastCode, path);
  return f;
}

MappedFile* fileCreateMapped(MappedFile* record, const char* path, size_t initialSize, size_t growStep) {
  if (!path || !*path) return fail(nullptr, -18);
  MappedFile* f = prepareRecord(record, path);
  if (!f) return fail(nullptr, -2);
  // The flag is set before opening, so any later release, including one on failure, treats the
  // record as a written file.
  f->flags |= fileFLAG_WRITE;
  // Nobody else may use the file while it is written: lock before emptying it.
  if (!f->handle->open(path, plat::File::open_read | plat::File::open_write | plat::File::open_create) ||
      !f->handle->lock_exclusive() || !f->handle->truncate(0))
    return fail(f, -18);
  f->growStep = growStep;
  if (initialSize > 0) {
    f->mapping = new (std::nothrow) plat::Mapping;
    if (!f->mapping) return fail(f, -2);
    if (!f->mapping->map(*f->handle, initialSize, plat::Mapping::Access::read_write))
      return fail(f, f->mapping->error() == plat::FileError::no_memory ? -2 : -18);
    f->view = f->mapping->data();
    f->mappedSize = initialSize;
  }
  g_lastCode = 0;
  linkOpen(f);
  return f;
}

MappedFile* fileCreateMappedChecked(MappedFile* record, const char* path, size_t initialSize, size_t growStep) {
  MappedFile* f = fileCreateMapped(record, path, initialSize, growStep);
  if (!f) baseReportCodeFile(g_lastCode, path);
  return f;
}

int fileWriteAt(MappedFile* f, int64_t offset, const void* source, size_t length) {
  if (!f) return -66;
  // A read-only record gives -20 when it has a view and -66 when it is an empty read file.
  if (!(f->flags & fileFLAG_WRITE)) return f->view ? -20 : -66;
  if (!f->handle) return -66;
  // Of the negative offsets, only -1 is allowed, meaning the end of the last write. For example,
  // writing 10 bytes at 0 and then 5 at -1 gives start 10 and end 15.
  if (offset < -1) return -39;
  size_t start = offset == -1 ? f->position : static_cast<size_t>(offset);
  if (length > SIZE_MAX - start) {
    baseReportCodeFile(-2, f->name);
    return -2;
  }
  size_t end = start + length;
  if (end > f->mappedSize) {
    int code = growMapping(f, end);
    if (code != 0) return code;
  }
  // A null source only reserves the bytes. The size and position still advance. The copy uses the
  // view after any growth.
  if (source && length) std::memcpy(f->view + start, source, length);
  // The size never shrinks. Rewriting earlier bytes moves the position back but keeps the size.
  if (f->size < end) f->size = end;
  f->position = end;
  return 0;
}

int fileWriteAtChecked(MappedFile* f, int64_t offset, const void* source, size_t length) {
  int code = fileWriteAt(f, offset, source, length);
  // The record may be null here (code -66), and then no path is reported.
  if (code != 0) baseReportCodeFile(code, f ? f->name : nullptr);
  return code;
}

void fileClose(MappedFile* f, size_t keepLength) {
  if (!f) return;
  {
    std::lock_guard<std::mutex> lock(g_listLock);
    // A record not in the list returns here, so a second close does nothing.
    if (!isOpen(f)) return;
    unlinkOpen(f);
  }
  releaseRecord(f, keepLength);
}

int fileOpenCount() {
  std::lock_guard<std::mutex> lock(g_listLock);
  int n = 0;
  for (MappedFile* p = g_openFiles; p; p = p->next) ++n;
  return n;
}

// Takes one record at a time under the lock and releases it outside the lock. Records are cut to
// their logical size.
void fileCloseAll() {
  for (;;) {
    MappedFile* f;
    {
      std::lock_guard<std::mutex> lock(g_listLock);
      f = g_openFiles;
      if (!f) return;
      g_openFiles = f->next;
      f->next = nullptr;
    }
    releaseRecord(f, 0);
  }
}
