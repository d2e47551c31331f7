// The stream form of the image base class: the common header (size, colour
// key, pel format) and the Write/Read sequences around the subclasses' data.
#include <climits>
#include <cstring>

#include "base/err.h"
#include "gfx/img.h"
#include "gfx/img_pel.h"

void imgCTy::Write(RwBuffer* buf) {
  if (WriteHeader(buf) == 0) WriteData(buf);
}

void imgCTy::Read(RwBuffer* buf) {
  if (ReadHeader(buf) == 0) ReadData(buf);
}

int imgCTy::WriteHeader(RwBuffer* buf) {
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
  const int start = buf ? buf->position : 0;
  auto fail = [&](int code) {
    if (buf) bufSeek(buf, start);
    return code;
  };
  uint8_t head[12];
  if (int rc = bufRead(buf, head, sizeof head)) return fail(rc);
  auto word = [](const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
  };
  const int32_t newWidth = word(head), newHeight = word(head + 4), newHasKey = word(head + 8);
  uint8_t key[8] = {};
  if (newHasKey) {
    if (int rc = bufRead(buf, key, sizeof key)) return fail(rc);
  }
  imgPelFmt fmt;
  if (int rc = fmt.Read(buf)) return fail(rc);
  // A size that no pel buffer can have makes the form inconsistent.
  if (newWidth < 0 || newHeight < 0 || int64_t(newWidth) * newHeight * pelBytes(fmt.kind) > INT_MAX) {
    errDebugOnRetry(errReportCode(errCODE_DATA));
    return fail(errCODE_DATA);
  }

  width = newWidth;
  height = newHeight;
  hasColorKey = newHasKey;
  if (newHasKey) {
    std::memcpy(keyColor, key, 4);
    keyPel = uint32_t(word(key + 4));
  }
  pelFmt.Swap(fmt);
  return 0;
}

int imgCTy::WriteData(RwBuffer*) { return 0; }
int imgCTy::ReadData(RwBuffer*) { return 0; }
int imgCTy::AttachData(RwBuffer*) { return 0; }

int imgCTy::ReadInPlace(RwBuffer*) {
  gfx_detail::reportNotImplemented("imgCTy::ReadInPlace");
  return errCODE_NOT_IMPLEMENTED;
}
