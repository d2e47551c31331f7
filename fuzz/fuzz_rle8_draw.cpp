// Fuzz target: RLE8 images read from fuzzed stream forms (the row codes
// included), then drawn through every slot with parameters from the input:
// target kinds 1..7 and palettised targets of 0 to 40 pels a side with
// padded rows, positions and rectangles anywhere, modes -1..16, any factor,
// any scales, depth maps of any size and kind or none. The target lives in
// a buffer of exactly its rows, so a pel written outside shows under the
// sanitizers, and the padding between rows must stay as it was; the image
// itself must not change.
//
// Input: 32 bytes of parameters, then the stream form.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "base/err.h"
#include "blit/blit.h"
#include "gfx/img_rle8.h"
#include "platform/msgbox.h"

namespace {

int ignoreReports(ErrState*) { return errANSWER_IGNORE; }

void check(bool ok) {
  if (!ok) __builtin_trap();
}

constexpr uint8_t kPad = 0x6B;
constexpr size_t kParams = 32;

// An image over a buffer of exactly `height` rows of `width + extra` pels.
class Exact : public imgCTy {
 public:
  int rowPels;
  std::vector<uint8_t> bytes;
  Exact(int w, int h, int kind, palCTy* palette, int extra) : rowPels(w + extra) {
    storageKind = img_STORE_ROWS;
    pelFmt.Init(kind, palette);
    imgCTy::SetSize(w, h, nullptr);
    bytes.assign(size_t(rowPels) * size_t(h) * size_t(BytesPerPel()), kPad);
    for (size_t i = 0; i < bytes.size(); ++i)
      if (isPel(i)) bytes[i] = uint8_t(i * 37 + 11);
  }
  bool isPel(size_t i) const { return (i / size_t(BytesPerPel())) % size_t(rowPels) < size_t(width); }
  bool padIntact() const {
    for (size_t i = 0; i < bytes.size(); ++i)
      if (!isPel(i) && bytes[i] != kPad) return false;
    return true;
  }
  void Lock(const imgRect* rect, int mode) override {
    if (data) return;
    imgCTy::Lock(rect, mode);
    pitch = rowPels;
    const ptrdiff_t at = (ptrdiff_t(lockRect.y) * rowPels + lockRect.x) * BytesPerPel();
    data = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(bytes.data()) + uintptr_t(at));
  }
  imgCTy* Clone() override { return nullptr; }
  void FreeBuffer() override {}
};

int coord(uint8_t sel, uint8_t v) {
  switch (sel % 6) {
    case 0: return std::numeric_limits<int>::max() - v;
    case 1: return std::numeric_limits<int>::min() + v;
    default: return int(int8_t(v)) / 2;
  }
}

float scale(uint8_t sel) {
  static const float scales[] = {0.5f, 1.0f, 2.0f, 3.0f, 0.75f, 1.5f, 0.1f, 7.0f,
                                 1e-6f, 65536.0f, 70000.0f, 1e30f, 0.0f, -1.0f,
                                 std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  return scales[sel % 16];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kParams || size > (1u << 16)) return 0;
  errInitFiles();
  errSetFatalHandler(ignoreReports);
  plat::set_headless(true);
  plat::script_answers(std::vector<int>(16, plat::IDIGNORE));
  blitInstall();
  const uint8_t* p = data;

  std::vector<uint8_t> form(data + kParams, data + size);
  RwBuffer buf;
  buf.data = form.data();
  buf.size = buf.capacity = int(form.size());
  imgRle8CTy img;
  const int rc = (p[0] & 1) ? img.ReadInPlace(&buf) : (img.Read(&buf), buf.position != 0 ? 0 : -1);
  buf.data = nullptr;
  if (rc != 0 || int64_t(img.width) * img.height > (1 << 16) || img.height > (1 << 16)) return 0;
  if (p[0] & 2) img.hasColorKey = !img.hasColorKey;
  img.Lock(nullptr, img_LOCK_READ);
  const std::vector<uint8_t> before(img.decodeBuffer, img.decodeBuffer + size_t(img.width) * img.height);
  img.Unlock();

  static const int kinds[] = {1, 2, 3, 4, 5, 6, 7, 9};
  const int kind = kinds[p[1] % 8];
  palCTy targetPalette;
  Exact target(p[2] % 41, p[3] % 41, kind, kind == 9 ? &targetPalette : nullptr, p[4] % 3);
  const int zw = p[5] % 41, zh = p[6] % 41;
  Exact srcZ(zw, zh, p[7] & 1 ? pel_FMT_FIXED16_16 : pel_FMT_R5G6B5, nullptr, 0);
  Exact dstZ(zw + p[8] % 3, zh, pel_FMT_FIXED16_16, nullptr, p[8] % 2);

  imgDrawPrm prm;
  prm.mode = int(p[9] % 18) - 1;
  prm.stretch = p[10] & 1;
  prm.k = int(int8_t(p[11])) * 3;
  prm.sx = scale(p[12]);
  prm.sy = p[13] & 0x80 ? prm.sx : scale(p[13]);
  if (p[14] % 3 != 0) prm.srcDepth = &srcZ;
  if (p[14] % 3 == 1) prm.dstDepth = &dstZ;
  imgRect rect = {coord(p[15], p[16]), coord(p[17], p[18]), coord(p[19], p[20]), coord(p[21], p[22])};
  imgRect* r = p[23] & 1 ? nullptr : &rect;
  const int x = coord(p[24], p[25]), y = coord(p[26], p[27]);
  if (p[28] & 1) {
    const imgRect corner = {0, 0, target.width ? 1 : 0, target.height ? 1 : 0};
    target.Lock(&corner, img_LOCK_RW);  // a lock the caller left
  }

  switch (p[29] % 5) {
    case 0: img.Draw(&target, x, y, r); break;
    case 1: img.DrawAlpha(&target, x, y, r, scale(p[30]) * 0.25f); break;
    case 2: img.DrawEx(&target, x, y, r, &prm); break;
    case 3: img.DrawMirrorH(&target, x, y, r); break;
    default: img.DrawExMirrorH(&target, x, y, r, &prm); break;
  }
  check(target.data == nullptr && target.padIntact() && dstZ.padIntact());
  img.Lock(nullptr, img_LOCK_READ);
  check(std::equal(before.begin(), before.end(), img.decodeBuffer));
  img.Unlock();
  plat::script_answers({});
  plat::take_shown_boxes();
  return 0;
}
