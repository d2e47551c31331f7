// The stream form of the alpha-run image. After the common header come
// (32-bit little-endian ints and raw bytes):
//
//   unmatte flag, premultiplied flag, colour kind (1, 2, 4 or 5),
//   run count, runs (2 bytes each, low byte first),
//   alpha count, alpha bytes,
//   colour count, colours (alphaColorBytes(kind) bytes each),
//   opaque box x, y, w, h.
//
// Reading checks every count against the bytes left before it allocates,
// and takes the form only when it is whole and consistent: the runs cover
// exactly width x height pels with no run of length 0 or class 3, the
// counts match the runs, and the box is the one the runs give. Otherwise
// the image and the buffer's position stay as they were.
#include <cstring>
#include <vector>

#include "base/err.h"
#include "base/mem.h"
#include "gfx/img_alpha.h"

namespace {

int32_t word(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// A memAlloc block released at scope end unless taken.
struct Block {
  void* p = nullptr;
  ~Block() { memFree(p); }
  template <class T>
  T* take() {
    T* out = static_cast<T*>(p);
    p = nullptr;
    return out;
  }
};

// Reads `bytes` bytes into a new block. Bytes the buffer does not hold are
// refused with -73 before anything is allocated.
int readBlock(RwBuffer* buf, int64_t bytes, Block* out) {
  if (bytes == 0) return 0;
  if (bytes > int64_t(buf->size) - buf->position) {
    errDebugOnRetry(errReportCode(errCODE_END_OF_DATA));
    return errCODE_END_OF_DATA;
  }
  out->p = memAlloc(size_t(bytes));
  if (!out->p) return errCODE_NO_MEMORY;  // reported by the allocator
  return bufRead(buf, out->p, size_t(bytes));
}

int readWord(RwBuffer* buf, int32_t* value) {
  uint8_t bytes[4];
  const int rc = bufRead(buf, bytes, sizeof bytes);
  *value = rc == 0 ? word(bytes) : 0;
  return rc;
}

int refuseData() {
  errDebugOnRetry(errReportCode(errCODE_DATA));
  return errCODE_DATA;
}

}  // namespace

int imgAlpha::WriteData(RwBuffer* buf) {
  if (int rc = bufWriteInt(buf, unmatte)) return rc;
  if (int rc = bufWriteInt(buf, premultiplied)) return rc;
  if (int rc = bufWriteInt(buf, colorKind)) return rc;
  if (int rc = bufWriteInt(buf, runCount)) return rc;
  if (runCount > 0) {
    std::vector<uint8_t> bytes(size_t(runCount) * 2);
    for (int i = 0; i < runCount; ++i) {
      bytes[size_t(i) * 2] = uint8_t(runs[i]);
      bytes[size_t(i) * 2 + 1] = uint8_t(runs[i] >> 8);
    }
    if (int rc = bufWrite(buf, bytes.data(), bytes.size())) return rc;
  }
  if (int rc = bufWriteInt(buf, alphaCount)) return rc;
  if (alphaCount > 0) {
    if (int rc = bufWrite(buf, alphas, size_t(alphaCount))) return rc;
  }
  if (int rc = bufWriteInt(buf, colorCount)) return rc;
  const size_t colorBytes = size_t(colorCount) * size_t(alphaColorBytes(colorKind));
  if (colorBytes > 0) {
    if (int rc = bufWrite(buf, colors, colorBytes)) return rc;
  }
  for (int v : {opaqueBox.x, opaqueBox.y, opaqueBox.w, opaqueBox.h}) {
    if (int rc = bufWriteInt(buf, v)) return rc;
  }
  return 0;
}

int imgAlpha::ReadData(RwBuffer* buf) {
  if (!buf) {
    errDebugOnRetry(errReportCode(errCODE_NULL_POINTER));
    return errCODE_NULL_POINTER;
  }
  if (data) {  // the decoded pels of a lock belong to the current form
    errDebugOnRetry(errReportCode(errCODE_BAD_ARGUMENT));
    return errCODE_BAD_ARGUMENT;
  }
  const int start = buf->position;
  auto fail = [&](int code) {
    bufSeek(buf, start);
    return code;
  };

  uint8_t head[16];
  if (int rc = bufRead(buf, head, sizeof head)) return fail(rc);
  const int32_t newUnmatte = word(head), newPremultiplied = word(head + 4);
  const int32_t newKind = word(head + 8), newRunCount = word(head + 12);
  const int64_t pels = width > 0 && height > 0 ? int64_t(width) * height : 0;
  // Every run holds at least one pel.
  if (pelFmt.kind != pel_FMT_A8R8G8B8 || !alphaColorKindOk(newKind) || newRunCount < 0 || newRunCount > pels)
    return fail(refuseData());

  Block runBlock;
  if (int rc = readBlock(buf, int64_t(newRunCount) * 2, &runBlock)) return fail(rc);
  auto* newRuns = static_cast<uint16_t*>(runBlock.p);
  const auto* runBytes = static_cast<const uint8_t*>(runBlock.p);
  int64_t covered = 0, translucent = 0, visible = 0;
  for (int i = 0; i < newRunCount; ++i) {
    newRuns[i] = uint16_t(runBytes[size_t(i) * 2] | runBytes[size_t(i) * 2 + 1] << 8);
    const int length = newRuns[i] >> alphaRUN_SHIFT, cls = newRuns[i] & alphaRUN_CLASS_MASK;
    if (length == 0 || cls == 3) return fail(refuseData());
    covered += length;
    if (cls == alphaRUN_TRANSLUCENT) translucent += length;
    if (cls != alphaRUN_TRANSPARENT) visible += length;
  }
  if (covered != pels) return fail(refuseData());

  int32_t newAlphaCount = 0;
  if (int rc = readWord(buf, &newAlphaCount)) return fail(rc);
  if (newAlphaCount != translucent) return fail(refuseData());
  Block alphaBlock;
  if (int rc = readBlock(buf, newAlphaCount, &alphaBlock)) return fail(rc);

  int32_t newColorCount = 0;
  if (int rc = readWord(buf, &newColorCount)) return fail(rc);
  if (newColorCount != visible) return fail(refuseData());
  Block colorBlock;
  if (int rc = readBlock(buf, int64_t(newColorCount) * alphaColorBytes(newKind), &colorBlock)) return fail(rc);

  uint8_t boxBytes[16];
  if (int rc = bufRead(buf, boxBytes, sizeof boxBytes)) return fail(rc);
  const imgRect box = {word(boxBytes), word(boxBytes + 4), word(boxBytes + 8), word(boxBytes + 12)};

  // The box must be the one the runs give.
  const imgRect oldBox = opaqueBox;
  uint16_t* const oldRuns = runs;
  const int oldRunCount = runCount;
  runs = newRuns;
  runCount = newRunCount;
  ComputeBounds();
  const imgRect computed = opaqueBox;
  runs = oldRuns;
  runCount = oldRunCount;
  opaqueBox = oldBox;
  if (std::memcmp(&box, &computed, sizeof box) != 0) return fail(refuseData());

  FreeBuffer();
  unmatte = newUnmatte;
  premultiplied = newPremultiplied;
  colorKind = newKind;
  runCount = newRunCount;
  runs = runBlock.take<uint16_t>();
  alphaCount = newAlphaCount;
  alphas = alphaBlock.take<uint8_t>();
  colorCount = newColorCount;
  colors = colorBlock.take<uint8_t>();
  opaqueBox = box;
  return 0;
}

void imgAlpha::Read(RwBuffer* buf) {
  const int start = buf ? buf->position : 0;
  const int oldWidth = width, oldHeight = height, oldHasKey = hasColorKey;
  uint8_t oldKey[4];
  std::memcpy(oldKey, keyColor, sizeof oldKey);
  const uint32_t oldKeyPel = keyPel;
  imgPelFmt oldFmt(pelFmt);

  if (ReadHeader(buf) != 0) return;  // the header reader restores itself
  if (ReadData(buf) == 0) return;
  width = oldWidth;
  height = oldHeight;
  hasColorKey = oldHasKey;
  std::memcpy(keyColor, oldKey, sizeof oldKey);
  keyPel = oldKeyPel;
  pelFmt.Swap(oldFmt);
  bufSeek(buf, start);
}
