// The stream form of the image base class: the common header (size, colour
// key, pel format) and the Write/Read sequences around the subclasses' data.
// Readers take the whole header into a record before anything of the image
// changes.
#include "gfx/img_stream.h"

#include <climits>
#include <cstring>

#include "base/err.h"
#include "gfx/img.h"
#include "gfx/img_pel.h"

namespace {

// Assembles a little-endian 32-bit int from four bytes.
int32_t word(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

int64_t imgBufRemaining(const RwBuffer* buf) {
  // A position outside 0..size counts as nothing left, as does a null buffer.
  if (!buf || buf->position < 0 || buf->position > buf->size) return 0;
  return int64_t(buf->size) - buf->position;
}

int imgReadStreamHeader(RwBuffer* buf, imgStreamHeader* out) {
  const int start = buf ? buf->position : 0;
  auto fail = [&](int code) {
    if (buf) bufSeek(buf, start);
    return code;
  };
  uint8_t head[12];
  // Everything goes into a local record first; `out` is written only after every check has passed.
  if (int rc = bufRead(buf, head, sizeof head)) return fail(rc);
  imgStreamHeader header;
  header.width = word(head);
  header.height = word(head + 4);
  header.hasColorKey = word(head + 8);
  // Any nonzero flag means a key follows: four colour bytes, then the key's pel as a 32-bit int.
  if (header.hasColorKey) {
    uint8_t key[8];
    if (int rc = bufRead(buf, key, sizeof key)) return fail(rc);
    std::memcpy(header.keyColor, key, 4);
    header.keyPel = uint32_t(word(key + 4));
  }
  if (int rc = header.pelFmt.Read(buf)) return fail(rc);
  // A size that no pel buffer can have makes the form inconsistent.
  if (header.width < 0 || header.height < 0 ||
      int64_t(header.width) * header.height > INT_MAX / pelBytes(header.pelFmt.kind)) {
    // With 4-byte pels the limit is INT_MAX / 4 = 536870911 pels; the position goes back to the
    // header's start, not only to the format's.
    errDebugOnRetry(errReportCode(errCODE_DATA));
    return fail(errCODE_DATA);
  }
  out->width = header.width;
  out->height = header.height;
  out->hasColorKey = header.hasColorKey;
  std::memcpy(out->keyColor, header.keyColor, 4);
  out->keyPel = header.keyPel;
  // Swap moves the palette into `out` without copying it; `out`'s old format ends up in the local
  // record.
  out->pelFmt.Swap(header.pelFmt);
  return 0;
}

void imgCommitStreamHeader(imgCTy* img, imgStreamHeader& header) {
  img->width = header.width;
  img->height = header.height;
  img->hasColorKey = header.hasColorKey;
  // Without a key the image keeps its old keyColor and keyPel; only the flag changes.
  if (header.hasColorKey) {
    std::memcpy(img->keyColor, header.keyColor, 4);
    img->keyPel = header.keyPel;
  }
  // The image's previous format lands in `header`.
  img->pelFmt.Swap(header.pelFmt);
}

void imgCTy::Write(RwBuffer* buf) {
  // The data half runs only after its header succeeded; the result codes are not passed on.
  if (WriteHeader(buf) == 0) WriteData(buf);
}

void imgCTy::Read(RwBuffer* buf) {
  if (ReadHeader(buf) == 0) ReadData(buf);
}

int imgCTy::WriteHeader(RwBuffer* buf) {
  // The order matches imgReadStreamHeader: width, height, key flag, the key's four bytes and pel
  // when present, then the format.
  if (int rc = bufWriteInt(buf, width)) return rc;
  if (int rc = bufWriteInt(buf, height)) return rc;
  if (int rc = bufWriteInt(buf, hasColorKey)) return rc;
  if (hasColorKey) {
    if (int rc = bufWrite(buf, keyColor, sizeof keyColor)) return rc;
    if (int rc = bufWriteInt(buf, int32_t(keyPel))) return rc;
  }
  return pelFmt.Write(buf);
}

int imgCTy::ReadHeader(RwBuffer* buf) {
  imgStreamHeader header;
  if (int rc = imgReadStreamHeader(buf, &header)) return rc;
  imgCommitStreamHeader(this, header);
  return 0;
}

// The base image has no data of its own, so these succeed without touching the buffer.
int imgCTy::WriteData(RwBuffer*) { return 0; }
int imgCTy::ReadData(RwBuffer*) { return 0; }
int imgCTy::AttachData(RwBuffer*) { return 0; }
int imgCTy::ReadInPlace(RwBuffer*) { return 0; }
