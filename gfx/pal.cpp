// The palette of 8-bit images: entries, the cached conversion table into a
// target pel kind, the nearest-colour search and the stream form.
#include <algorithm>
#include <cstring>
#include <utility>

#include "base/err.h"
#include "base/mem.h"
#include "base/rwbuf.h"
#include "gfx/pelfmt.h"

#define PEL_FMT_BYTES_(name, kind, bytes) bytes,
const int pelBytesTbl[pel_FMT_COUNT] = {PEL_FMT_KINDS(PEL_FMT_BYTES_)};
#undef PEL_FMT_BYTES_

namespace {

size_t storedEntries(uint32_t count) { return std::max<size_t>(count, palMIN_ENTRIES); }

// A zeroed block for max(count, 256) items of `bytes` each; null after the
// allocator's report.
uint8_t* allocEntries(uint32_t count, int bytes) {
  return static_cast<uint8_t*>(memAllocArray(storedEntries(count), static_cast<size_t>(bytes)));
}

int report(int code) {
  errDebugOnRetry(errReportCode(code));
  return code;
}

const uint8_t kZeroEntry[4] = {0, 0, 0, 0};

}  // namespace

void palCTy::Free() {
  memFree(entries);
  memFree(table);
  entries = nullptr;
  table = nullptr;
  count = 0;
  tableKind = 0;
}

void palCTy::Swap(palCTy& other) {
  std::swap(count, other.count);
  std::swap(entries, other.entries);
  std::swap(table, other.table);
  std::swap(tableKind, other.tableKind);
}

void palCTy::SetEntries(const void* records, uint32_t n) {
  if (n && !records) {
    report(errCODE_BAD_ARGUMENT);
    return;
  }
  palCTy fresh;
  if (n) {
    fresh.entries = allocEntries(n, 4);
    if (!fresh.entries) return;  // reported; the old entries stay
    const auto* src = static_cast<const uint8_t*>(records);
    for (uint32_t i = 0; i < n; ++i) {
      std::memcpy(fresh.entries + 4 * i, src + 4 * i, 3);
      fresh.entries[4 * i + 3] = 255;
    }
    fresh.count = n;
  }
  Swap(fresh);
}

void palCTy::Assign(const palCTy& other) {
  if (&other == this) return;
  palCTy fresh;
  if (other.count && other.entries) {
    fresh.entries = allocEntries(other.count, 4);
    if (!fresh.entries) return;
    std::memcpy(fresh.entries, other.entries, size_t(other.count) * 4);
    fresh.count = other.count;
  }
  Swap(fresh);
}

const uint8_t* palCTy::Entry(uint32_t i) const {
  if (!entries || i >= storedEntries(count)) return kZeroEntry;
  return entries + size_t(i) * 4;
}

uint8_t* palCTy::BuildTbl(int kind) {
  if (table && tableKind == kind) return table;
  memFree(table);
  table = nullptr;
  tableKind = 0;
  const int bytes = pelBytes(kind);
  uint8_t* out = allocEntries(count, bytes);
  if (!out) return nullptr;
  // The table and its kind are recorded first: a kind without a packing
  // is reported once, and the next call for it returns the (zeroed) table.
  table = out;
  tableKind = kind;
  if (kind < pel_FMT_R8G8B8 || kind > pel_FMT_A1R5G5B5) {
    errDebugOnRetry(errReport(errLEVEL_ERROR, "palCTy::BuildTbl: not impelmetned yet"));
    return table;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = Entry(i);
    uint8_t* p = out + size_t(i) * bytes;
    switch (kind) {
      case pel_FMT_R8G8B8:
        std::memcpy(p, e, 3);
        break;
      case pel_FMT_X8R8G8B8:
      case pel_FMT_A8R8G8B8:
        std::memcpy(p, e, 4);
        break;
      default: {
        const uint32_t v = kind == pel_FMT_R5G6B5 ? pelPack565(e[0], e[1], e[2]) : pelPack555(e[0], e[1], e[2]);
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        break;
      }
    }
  }
  return table;
}

int palCTy::FindNearest(const uint8_t* bgr) const {
  int best = 0;
  int bestDistance = 10000;  // only entries closer than this count
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = Entry(i);
    const int db = int(e[0]) - bgr[0], dg = int(e[1]) - bgr[1], dr = int(e[2]) - bgr[2];
    const int distance = db * db + dg * dg + dr * dr;
    if (distance == 0) return int(i);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = int(i);
    }
  }
  return best;
}

int palCTy::Write(RwBuffer* buf) const {
  if (int rc = bufWriteInt(buf, int32_t(count))) return rc;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = Entry(i);
    const uint8_t rgb[3] = {e[2], e[1], e[0]};
    if (int rc = bufWrite(buf, rgb, 3)) return rc;
  }
  return 0;
}

int palCTy::Read(RwBuffer* buf) {
  const int start = buf ? buf->position : 0;
  uint8_t word[4];
  if (int rc = bufRead(buf, word, 4)) return rc;
  const uint32_t n = uint32_t(word[0]) | uint32_t(word[1]) << 8 | uint32_t(word[2]) << 16 | uint32_t(word[3]) << 24;
  // The entries must be in the buffer before anything is allocated for them.
  if (uint64_t(n) * 3 > uint64_t(buf->size - buf->position)) {
    buf->position = start;
    return report(errCODE_END_OF_DATA);
  }
  palCTy fresh;
  if (n) {
    fresh.entries = allocEntries(n, 4);
    if (!fresh.entries) {
      buf->position = start;
      return errCODE_NO_MEMORY;  // reported by the allocator
    }
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t rgb[3];
      bufRead(buf, rgb, 3);  // inside the buffer: checked above
      uint8_t* e = fresh.entries + size_t(i) * 4;
      e[0] = rgb[2];
      e[1] = rgb[1];
      e[2] = rgb[0];
      e[3] = 255;
    }
    fresh.count = n;
  }
  Swap(fresh);
  return 0;
}
