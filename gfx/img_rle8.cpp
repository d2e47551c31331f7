// The RLE8 image: construction and copying, the row table, the lock that
// decodes into 8-bit indices and the unlock that trims the box and codes
// the rows again, and its creator in the class-factory name map.
#include "gfx/img_rle8.h"

#include <cstring>
#include <new>

#include "base/err.h"
#include "base/mem.h"
#include "gfx/img_pel.h"

namespace {

rwObjCTy* createImgRle8() { return new (std::nothrow) imgRle8CTy(); }

const bool imgRle8Registered = rwRegisterClass("imgRle8CTy", createImgRle8);

// A zeroed table of n row pointers; null after the allocator's report.
uint8_t** newRowTable(int n) {
  return static_cast<uint8_t**>(memAllocArray(size_t(n > 0 ? n : 1), sizeof(uint8_t*)));
}

}  // namespace

// The class registers itself from this file: the library's link interface
// names the anchor as undefined, so every program that links the library
// has "imgRle8CTy" in its class map.
extern "C" {
extern const int imgRle8LinkAnchor;
const int imgRle8LinkAnchor = 1;
}

rwObjCTy* imgRle8CTyCreate() { return createImgRle8(); }

// ---- construction ----------------------------------------------------------

imgRle8CTy::imgRle8CTy() {
  (void)imgRle8Registered;
  storageKind = img_STORE_RLE8;
  pelFmt.Init(pel_FMT_P8, nullptr);
}

imgRle8CTy::imgRle8CTy(const imgRle8CTy& other)
    : imgCTy(other),
      version(other.version),
      boxX(other.boxX),
      boxY(other.boxY),
      boxW(other.boxW),
      rowCount(other.rowCount),
      endOffset(other.endOffset) {
  if (!other.rows) return;
  rows = newRowTable(rowCount);
  if (!rows) return;  // reported; the copy has empty rows
  for (int i = 0; i < rowCount; ++i) {
    const int bytes = other.RowBytes(i);
    if (bytes <= 0) continue;
    rows[i] = static_cast<uint8_t*>(memAlloc(size_t(bytes)));
    if (rows[i]) std::memcpy(rows[i], other.rows[i], size_t(bytes));
  }
}

imgRle8CTy::~imgRle8CTy() {
  ReleaseDecodeBuffer();
  imgRle8CTy::FreeBuffer();
}

const char* imgRle8CTy::GetClassName() const { return "imgRle8CTy"; }

imgCTy* imgRle8CTy::Clone() { return new (std::nothrow) imgRle8CTy(*this); }

void imgRle8CTy::FreeBuffer() {
  if (rows && !attached) {
    for (int i = 0; i < rowCount; ++i) memFree(rows[i]);
  }
  memFree(rows);
  rows = nullptr;
  attached = 0;
}

void imgRle8CTy::ReplaceRows(uint8_t** table, int attachedCodes) {
  FreeBuffer();
  rows = table;
  attached = attachedCodes;
}

void imgRle8CTy::SetSize(int newWidth, int newHeight, const imgPelFmt* fmt) {
  if (fmt && fmt->kind != pel_FMT_P8) errDebugOnRetry(errReport(errLEVEL_ERROR, "Unsupported pel's format"));
  if (imgBufferBytes(newWidth, newHeight, pel_FMT_P8) < 0) return;  // reported
  // An image without pels has no rows (however tall or wide it is).
  const int rowsNew = newWidth > 0 ? newHeight : 0;
  uint8_t** table = newRowTable(rowsNew);
  if (!table) return;
  // Pels decoded for the old size cannot be coded in the new one.
  if (data) {
    ReleaseDecodeBuffer();
    imgCTy::Unlock();
  }
  ReplaceRows(table, 0);
  if (fmt && fmt->palette) SetPalette(*fmt->palette);
  imgCTy::SetSize(newWidth, newHeight, nullptr);
  boxX = boxY = 0;
  boxW = rowsNew > 0 ? newWidth : 0;
  rowCount = rowsNew;
}

// ---- rows and box ------------------------------------------------------------

imgRect* imgRle8CTy::GetRect(const imgRect*, imgRect* out, int) {
  *out = {0, 0, width, height};
  return out;
}

imgRect* imgRle8CTy::GetBounds(imgRect* out) {
  *out = {boxX, boxY, boxW, rowCount};
  return out;
}

int imgRle8CTy::RowBytes(int row) const {
  if (!rows || row < 0 || row >= rowCount || !rows[row]) return 0;
  const int64_t bytes = imgRle8CodeLength(rows[row], INT32_MAX, boxW);
  return bytes > 0 ? int(bytes) : 0;
}

void imgRle8CTy::FindKeyBounds(const uint8_t* pels, int pitch, int w, int h, uint8_t key, imgRect* box) {
  *box = {0, 0, 0, 0};
  int left = w, right = -1, top = -1, bottom = -1;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = pels + int64_t(y) * pitch;
    int first = 0;
    while (first < w && row[first] == key) ++first;
    if (first == w) continue;
    int last = w - 1;
    while (row[last] == key) --last;
    if (top < 0) top = y;
    bottom = y;
    if (first < left) left = first;
    if (last > right) right = last;
  }
  if (top >= 0) *box = {left, top, right - left + 1, bottom - top + 1};
}

// ---- lock protocol ---------------------------------------------------------

void imgRle8CTy::Lock(const imgRect* rect, int mode) {
  if (data) return;
  imgRect want;
  int64_t corner = 0;
  if (!gfx_detail::decodedLockCorner(this, rect, &want, &corner)) return;
  const size_t pels = size_t(int64_t(width) * height);
  auto* buffer = static_cast<uint8_t*>(memAlloc(pels > 0 ? pels : 1));
  if (!buffer) return;  // reported by the allocator
  std::memset(buffer, hasColorKey ? int(keyPel & 0xFF) : 0, pels);
  if (rows) {
    for (int i = 0; i < rowCount; ++i) {
      if (rows[i]) imgRle8DecodeRow(rows[i], 0, boxW, buffer + int64_t(boxY + i) * width + boxX);
    }
  }
  imgCTy::Lock(rect, mode);
  // `data` addresses the rectangle's corner: that is what the lock records.
  lockRect = want;
  decodeBuffer = buffer;
  pitch = width;
  data = decodeBuffer + corner;
}

void imgRle8CTy::Unlock() {
  if (!data) return;
  imgCTy::Unlock();
  if (lockMode != img_LOCK_READ) {
    imgRect box = {0, 0, width, height};
    int key = rle8NO_KEY;
    if (hasColorKey) {
      FindKeyBounds(decodeBuffer, width, width, height, uint8_t(keyPel & 0xFF), &box);
      key = int(keyPel);
    } else {
      keyPel = rle8NO_KEY;
    }
    if (box.w <= 0 || box.h <= 0) box = {0, 0, 0, 0};  // no pels: no rows
    uint8_t** table = newRowTable(box.h);
    bool whole = table != nullptr;
    for (int i = 0; whole && i < box.h; ++i) {
      int length = 0;
      const uint8_t* pels = decodeBuffer + int64_t(box.y + i) * width + box.x;
      table[i] = imgRle8EncodeRow(pels, box.w, key, &length);
      whole = length >= 0;
    }
    // When memory ran out (reported) the image keeps its old codes.
    if (whole) {
      ReplaceRows(table, 0);
      boxX = box.x;
      boxY = box.y;
      boxW = box.w;
      rowCount = box.h;
    } else if (table) {
      for (int i = 0; i < box.h; ++i) memFree(table[i]);
      memFree(table);
    }
  }
  ReleaseDecodeBuffer();
}

void imgRle8CTy::ReleaseDecodeBuffer() {
  memFree(decodeBuffer);
  decodeBuffer = nullptr;
}
