// Stream form of the plain image: the common header, the rectangle
// {0, 0, width, height}, then the pels row 0 first. Read copies the pels
// into an owned buffer; ReadInPlace leaves them in the serialisation buffer.
#include <cstring>

#include "base/err.h"
#include "base/mem.h"
#include "gfx/img_row.h"
#include "gfx/img_stream.h"

namespace {

// Logs the code through the error reporter and hands it back, so a caller can report and return in
// one step.
int reportData(int code) {
  errDebugOnRetry(errReportCode(code));
  return code;
}

}  // namespace

int imgRowCTy::WriteHeader(RwBuffer* buf) {
  if (int rc = imgCTy::WriteHeader(buf)) return rc;
  // Always the full rectangle, the only one ReadHeader accepts.
  const imgRect rect = {0, 0, width, height};
  for (int v : {rect.x, rect.y, rect.w, rect.h}) {
    if (int rc = bufWriteInt(buf, v)) return rc;
  }
  return 0;
}

int imgRowCTy::WriteData(RwBuffer* buf) {
  const int64_t bytes = PelBytes();
  // An empty image writes no pel bytes; a non-empty one without pels is refused.
  if (bytes <= 0) return 0;
  if (!pels) return reportData(errCODE_NOT_CREATED);
  return bufWrite(buf, pels, size_t(bytes));
}

int imgRowCTy::ReadHeader(RwBuffer* buf) {
  const int start = buf ? buf->position : 0;
  auto fail = [&](int code) {
    if (buf) bufSeek(buf, start);
    return code;
  };
  imgStreamHeader header;
  // No reseek is needed here: imgReadStreamHeader puts the position back itself when it fails.
  if (int rc = imgReadStreamHeader(buf, &header)) return rc;
  uint8_t raw[16];
  if (int rc = bufRead(buf, raw, sizeof raw)) return fail(rc);
  int32_t rect[4];
  for (int i = 0; i < 4; ++i) {
    const uint8_t* p = raw + 4 * i;
    rect[i] = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
  }
  // Only the whole image is accepted: a 4 x 3 header needs the rectangle {0, 0, 4, 3}.
  if (rect[0] != 0 || rect[1] != 0 || rect[2] != header.width || rect[3] != header.height) {
    return fail(reportData(errCODE_DATA));
  }
  // imgReadStreamHeader has already kept width x height x bytes per pel within INT_MAX, so this
  // product fits.
  const int64_t bytes = int64_t(header.width) * header.height * pelBytes(header.pelFmt.kind);
  // Everything is checked before FreeBuffer, so a refused form leaves the image and its pels
  // untouched; on success the position stays after the rectangle, where ReadData or AttachData
  // expect the pels.
  if (imgBufRemaining(buf) < bytes) return fail(reportData(errCODE_END_OF_DATA));

  FreeBuffer();
  imgCommitStreamHeader(this, header);
  rowPitch = width;
  rowRect = {0, 0, width, height};
  return 0;
}

int imgRowCTy::ReadData(RwBuffer* buf) {
  const int64_t bytes = PelBytes();
  if (bytes < 0) return reportData(errCODE_DATA);
  if (imgBufRemaining(buf) < bytes) return reportData(errCODE_END_OF_DATA);
  // The data is checked to be there before allocating, and at least one byte is allocated so an
  // empty image still gets an owned buffer.
  auto* fresh = static_cast<uint8_t*>(memAlloc(size_t(bytes > 0 ? bytes : 1)));
  if (!fresh) return errCODE_NO_MEMORY;  // reported by the allocator
  // On a failed read the new block is dropped and the old pels stay.
  if (int rc = bufRead(buf, fresh, size_t(bytes))) {
    memFree(fresh);
    return rc;
  }
  FreeBuffer();
  pels = fresh;
  ownsPels = 1;
  return 0;
}

int imgRowCTy::AttachData(RwBuffer* buf) {
  const int64_t bytes = PelBytes();
  if (bytes < 0) return reportData(errCODE_DATA);
  if (!buf || imgBufRemaining(buf) < bytes) return reportData(errCODE_END_OF_DATA);
  FreeBuffer();
  // The position is not advanced, so the pels start where the next read from this buffer would.
  pels = buf->data ? buf->data + buf->position : nullptr;
  attached = 1;
  return 0;
}

int imgRowCTy::ReadInPlace(RwBuffer* buf) {
  // When AttachData fails, ReadHeader has already committed the new header and released the old
  // pels.
  if (int rc = ReadHeader(buf)) return rc;
  return AttachData(buf);
}
