// Stream form of the RLE8 image (32-bit little-endian ints and raw bytes):
//
//   form version (1)
//   common header (size, colour key, pel format with the palette)
//   trimmed box: x, y, width, row count
//   offsets table, when the row count is above 0: row count + 1 ints;
//     entry 0 is the buffer position of the table itself, entry i + 1 =
//     entry i + the bytes of row i's code (0 for an empty row)
//   the row codes, one after the other
//
// Only differences between offsets count: row i's code starts (entry i -
// entry 0) bytes after the table. Forms of version 0 carry no offsets in
// the header; the table stands before the codes, and read in place its
// entries are positions in the buffer.
//
// Read copies the codes into owned blocks; ReadInPlace points the rows into
// the buffer (which must outlive the image and not move). Both check the
// whole form before anything changes.
#include <cstring>
#include <vector>

#include "base/err.h"
#include "base/mem.h"
#include "gfx/img_rle8.h"
#include "gfx/img_stream.h"

namespace {

int32_t word(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

int report(int code) {
  errDebugOnRetry(errReportCode(code));
  return code;
}

// Reads n ints; refused (-73, nothing read) when the buffer holds fewer.
int readInts(RwBuffer* buf, int64_t n, std::vector<int32_t>* out) {
  if (imgBufRemaining(buf) < n * 4) return report(errCODE_END_OF_DATA);
  std::vector<uint8_t> bytes(size_t(n) * 4);
  if (int rc = bufRead(buf, bytes.data(), bytes.size())) return rc;
  out->resize(size_t(n));
  for (int64_t i = 0; i < n; ++i) (*out)[size_t(i)] = word(bytes.data() + i * 4);
  return 0;
}

// The part of a form that says where the codes are.
struct Layout {
  int32_t version = 1;
  imgRect box = {0, 0, 0, 0};
  std::vector<int32_t> offsets;  // row count + 1 entries, or none yet
};

// Reads the offsets table of `rows` rows; the entries must not fall.
int readOffsets(RwBuffer* buf, int rows, std::vector<int32_t>* out) {
  if (int rc = readInts(buf, int64_t(rows) + 1, out)) return rc;
  for (int i = 0; i < rows; ++i)
    if ((*out)[i + 1] < (*out)[i]) return report(errCODE_DATA);
  return 0;
}

// Version, common header, box and (version 1 with rows) the offsets. On
// failure the buffer's position is back where it was.
int readHead(RwBuffer* buf, imgStreamHeader* header, Layout* lay) {
  const int start = buf->position;
  auto fail = [&](int code) {
    bufSeek(buf, start);
    return code;
  };
  uint8_t v[4];
  if (int rc = bufRead(buf, v, sizeof v)) return rc;
  lay->version = word(v);
  if (lay->version != 0 && lay->version != 1) return fail(report(errCODE_BAD_VERSION));
  if (int rc = imgReadStreamHeader(buf, header)) return fail(rc);
  uint8_t b[16];
  if (int rc = bufRead(buf, b, sizeof b)) return fail(rc);
  lay->box = {word(b), word(b + 4), word(b + 8), word(b + 12)};
  const imgRect& box = lay->box;
  if (header->pelFmt.kind != pel_FMT_P8 || box.x < 0 || box.y < 0 || box.w < 0 || box.h < 0 ||
      int64_t(box.x) + box.w > header->width || int64_t(box.y) + box.h > header->height)
    return fail(report(errCODE_DATA));
  lay->offsets.clear();
  if (lay->version != 0 && box.h > 0) {
    if (int rc = readOffsets(buf, box.h, &lay->offsets)) return fail(rc);
  }
  return 0;
}

// Finds the codes of a layout at the buffer's position (reading the offsets
// first in a version-0 form), checks each against the data and the box
// width, and makes the row table: copies of the codes, or pointers into the
// buffer (inPlace). *end receives the position after what was taken. On
// failure nothing is allocated and the position is back where it was.
int takeCodes(RwBuffer* buf, Layout& lay, bool inPlace, uint8_t*** out, int* end) {
  const int start = buf->position;
  auto fail = [&](int code) {
    bufSeek(buf, start);
    return code;
  };
  *out = nullptr;
  *end = start;
  const int rows = lay.box.h;
  if (rows <= 0) return 0;
  if (lay.version == 0) {
    if (int rc = readOffsets(buf, rows, &lay.offsets)) return fail(rc);
  } else if (lay.offsets.size() != size_t(rows) + 1) {
    return fail(report(errCODE_DATA));  // no offsets were read for these rows
  }
  const std::vector<int32_t>& off = lay.offsets;
  const bool absolute = inPlace && lay.version == 0;
  const int64_t at = buf->position;
  const int64_t total = int64_t(off[rows]) - off[0];
  if (!absolute && at + total > buf->size) return fail(report(errCODE_END_OF_DATA));
  for (int i = 0; i < rows; ++i) {
    const int64_t length = int64_t(off[i + 1]) - off[i];
    if (length == 0) continue;
    const int64_t from = absolute ? off[i] : at + (int64_t(off[i]) - off[0]);
    if (from < 0 || from + length > buf->size) return fail(report(errCODE_END_OF_DATA));
    if (imgRle8CodeLength(buf->data + from, length, lay.box.w) < 0) return fail(report(errCODE_DATA));
  }
  auto** table = static_cast<uint8_t**>(memAllocArray(size_t(rows), sizeof(uint8_t*)));
  if (!table) return fail(errCODE_NO_MEMORY);  // reported by the allocator
  for (int i = 0; i < rows; ++i) {
    const int64_t length = int64_t(off[i + 1]) - off[i];
    if (length == 0) continue;
    uint8_t* code = buf->data + (absolute ? off[i] : at + (int64_t(off[i]) - off[0]));
    if (!inPlace) {
      uint8_t* copy = static_cast<uint8_t*>(memAlloc(size_t(length)));
      if (!copy) {
        for (int j = 0; j < i; ++j) memFree(table[j]);
        memFree(table);
        return fail(errCODE_NO_MEMORY);
      }
      std::memcpy(copy, code, size_t(length));
      code = copy;
    }
    table[i] = code;
  }
  *out = table;
  *end = inPlace ? buf->position : int(at + total);
  return 0;
}

int refuseWhileLocked(const imgCTy* img) {
  return img->data ? report(errCODE_BAD_ARGUMENT) : 0;  // the decoded pels belong to the current form
}

}  // namespace

int imgRle8CTy::WriteHeader(RwBuffer* buf) {
  if (int rc = bufWriteInt(buf, 1)) return rc;
  if (int rc = imgCTy::WriteHeader(buf)) return rc;
  for (int v : {boxX, boxY, boxW, rowCount}) {
    if (int rc = bufWriteInt(buf, v)) return rc;
  }
  if (rowCount <= 0) return 0;
  int64_t entry = buf ? buf->position : 0;
  for (int i = 0; i <= rowCount; ++i) {
    if (entry > INT32_MAX) return report(errCODE_ARRAY_TOO_LARGE);  // no buffer holds such codes
    if (int rc = bufWriteInt(buf, int32_t(entry))) return rc;
    if (i < rowCount) entry += RowBytes(i);
  }
  return 0;
}

int imgRle8CTy::WriteData(RwBuffer* buf) {
  for (int i = 0; i < rowCount; ++i) {
    const int bytes = RowBytes(i);
    if (bytes <= 0) continue;
    if (int rc = bufWrite(buf, rows[i], size_t(bytes))) return rc;
  }
  return 0;
}

void imgRle8CTy::TakeForm(imgStreamHeader& header, int formVersion, const imgRect& box,
                          std::vector<int32_t>&& offsets, uint8_t** table, int attachedCodes) {
  ReplaceRows(table, attachedCodes);
  imgCommitStreamHeader(this, header);
  version = formVersion;
  boxX = box.x;
  boxY = box.y;
  boxW = box.w;
  rowCount = box.h;
  endOffset = offsets.empty() ? 0 : offsets.back();
  offsets_ = std::move(offsets);
}

int imgRle8CTy::ReadHeader(RwBuffer* buf) {
  if (!buf) return report(errCODE_NULL_POINTER);
  if (int rc = refuseWhileLocked(this)) return rc;
  imgStreamHeader header;
  Layout lay;
  if (int rc = readHead(buf, &header, &lay)) return rc;
  // Every row is empty until the codes are read.
  auto** table = static_cast<uint8_t**>(memAllocArray(size_t(lay.box.h > 0 ? lay.box.h : 1), sizeof(uint8_t*)));
  if (!table) return errCODE_NO_MEMORY;  // reported by the allocator
  TakeForm(header, lay.version, lay.box, std::move(lay.offsets), table, 0);
  return 0;
}

int imgRle8CTy::ReadCodes(RwBuffer* buf, bool inPlace) {
  if (!buf) return report(errCODE_NULL_POINTER);
  if (int rc = refuseWhileLocked(this)) return rc;
  Layout lay{version, {boxX, boxY, boxW, rowCount}, offsets_};
  uint8_t** table = nullptr;
  int end = 0;
  if (int rc = takeCodes(buf, lay, inPlace, &table, &end)) return rc;
  if (table) ReplaceRows(table, inPlace);
  if (inPlace) attached = 1;
  endOffset = lay.offsets.empty() ? 0 : lay.offsets.back();
  offsets_ = std::move(lay.offsets);
  bufSeek(buf, end);
  return 0;
}

int imgRle8CTy::ReadData(RwBuffer* buf) { return ReadCodes(buf, false); }

int imgRle8CTy::AttachData(RwBuffer* buf) { return ReadCodes(buf, true); }

int imgRle8CTy::ReadForm(RwBuffer* buf, bool inPlace) {
  if (!buf) return report(errCODE_NULL_POINTER);
  if (int rc = refuseWhileLocked(this)) return rc;
  const int start = buf->position;
  imgStreamHeader header;
  Layout lay;
  if (int rc = readHead(buf, &header, &lay)) return rc;
  uint8_t** table = nullptr;
  int end = 0;
  if (int rc = takeCodes(buf, lay, inPlace, &table, &end)) {
    bufSeek(buf, start);
    return rc;
  }
  if (!table) table = static_cast<uint8_t**>(memAllocArray(1, sizeof(uint8_t*)));
  if (!table) {
    bufSeek(buf, start);
    return errCODE_NO_MEMORY;  // reported by the allocator
  }
  TakeForm(header, lay.version, lay.box, std::move(lay.offsets), table, inPlace);
  bufSeek(buf, end);
  return 0;
}

void imgRle8CTy::Read(RwBuffer* buf) { ReadForm(buf, false); }

int imgRle8CTy::ReadInPlace(RwBuffer* buf) { return ReadForm(buf, true); }
