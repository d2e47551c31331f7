// Fuzz target: draws through imgCTy::DrawEx with the software blitter
// installed, every parameter taken from the input: source and target kinds
// (the direct-colour kinds, palettised images with a palette of any length,
// and a few kinds no loop draws), sizes from 0 to 40 with padded pitches,
// mode -1..16, any stretch flag, any factor, any scales (NaN, infinities,
// 0, negative, huge), colour key on or off, alpha and depth maps absent,
// of their own (of any size and kind) or standing for the source or the
// target, rectangles partly or wholly outside, and an image drawn onto
// itself. Every image lives in a buffer of exactly its size, so a pel
// touched outside it shows under the sanitizers; the bytes between the
// rows (the pitch padding) must stay as they were, and a source that
// nothing writes must not change.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "base/err.h"
#include "blit/blit.h"
#include "blit/span.h"
#include "gfx/img.h"
#include "platform/msgbox.h"

namespace {

// The input as a stream of values; past its end every value is 0.
class Bytes {
 public:
  Bytes(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  uint8_t u8() { return i_ < n_ ? p_[i_++] : 0; }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(u8()) << (8 * i);
    return v;
  }
  int pick(int n) { return u8() % n; }
  // What is left, for the pels (empty input: a fixed pattern).
  const uint8_t* rest() const { return p_ + i_; }
  size_t restSize() const { return i_ < n_ ? n_ - i_ : 0; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t i_ = 0;
};

constexpr uint8_t kPad = 0xA5;

// An image over a buffer of exactly its pels: pitch (in pels) may exceed the
// width, and the last row may end at its last pel (no padding after it).
class FuzzImage : public imgCTy {
 public:
  int pitchPels = 0;
  size_t bytes = 0;
  std::unique_ptr<uint8_t[]> buf;

  FuzzImage(int w, int h, int kind, palCTy* palette, int extraPitch, bool tightEnd) {
    storageKind = img_STORE_ROWS;
    pelFmt.Init(kind, palette);  // not owned
    imgCTy::SetSize(w, h, nullptr);
    pitchPels = w + extraPitch;
    const size_t bpp = size_t(BytesPerPel());
    if (w > 0 && h > 0) bytes = (size_t(pitchPels) * size_t(h - (tightEnd ? 1 : 0)) + (tightEnd ? size_t(w) : 0)) * bpp;
    buf.reset(new uint8_t[bytes]);
    std::memset(buf.get(), kPad, bytes);
  }
  bool isPel(size_t i) const {
    const size_t bpp = size_t(BytesPerPel());
    return (i / bpp) % size_t(pitchPels) < size_t(width);
  }
  void fill(Bytes& in) {
    const uint8_t* src = in.rest();
    const size_t n = in.restSize();
    for (size_t i = 0, j = 0; i < bytes; ++i) {
      if (!isPel(i)) continue;
      buf[i] = n ? uint8_t(src[j % n] + j / n) : uint8_t(i * 131 + 7);
      ++j;
    }
  }
  bool padIntact() const {
    for (size_t i = 0; i < bytes; ++i)
      if (!isPel(i) && buf[i] != kPad) return false;
    return true;
  }
  void Lock(const imgRect* rect, int mode) override {
    if (data) return;
    imgCTy::Lock(rect, mode);
    pitch = pitchPels;
    const ptrdiff_t off = (ptrdiff_t(lockRect.y) * pitchPels + lockRect.x) * BytesPerPel();
    // Where the rectangle lies outside, data points nowhere valid; a loop
    // that used it would show under the sanitizer.
    data = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(buf.get()) + uintptr_t(off));
  }
  imgCTy* Clone() override { return nullptr; }
  void FreeBuffer() override {}
};

int ignoreReports(ErrState*) { return errANSWER_IGNORE; }

[[noreturn]] void fail() { __builtin_trap(); }

// Kinds: the direct-colour kinds, the palettised kind twice as often, and
// kinds no loop draws.
int kindOf(int sel) {
  static const int kinds[] = {pel_FMT_R8G8B8,   pel_FMT_X8R8G8B8, pel_FMT_A8R8G8B8, pel_FMT_R5G6B5,
                              pel_FMT_X1R5G5B5, pel_FMT_A1R5G5B5, pel_FMT_P8,       pel_FMT_P8,
                              pel_FMT_X4R4G4B4, pel_FMT_FIXED16_16};
  return kinds[sel % 10];
}

float scaleOf(Bytes& in) {
  static const float special[] = {std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(),
                                  0.0f,
                                  -0.0f,
                                  -1.0f,
                                  1e-30f,
                                  std::numeric_limits<float>::denorm_min(),
                                  1.0f / 65536.0f,
                                  1.0f / 32768.0f,
                                  3.0518e-5f,
                                  1e30f,
                                  65536.0f,
                                  70000.0f,
                                  0.5f,
                                  1.0f,
                                  2.0f,
                                  3.0f,
                                  0.75f,
                                  1.5f,
                                  0.1f,
                                  0.01f};
  const int n = int(sizeof special / sizeof special[0]);
  const int sel = in.pick(n + 1);
  if (sel < n) return special[sel];
  const uint32_t bits = in.u32();
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

int coordOf(Bytes& in) {
  switch (in.pick(8)) {
    case 0: return std::numeric_limits<int>::max();
    case 1: return std::numeric_limits<int>::min();
    case 2: return int(in.u32());
    case 3: return int(int16_t(in.u32()));
    default: return int(int8_t(in.u8())) / 2;
  }
}

int factorOf(Bytes& in) {
  switch (in.pick(4)) {
    case 0: return int(in.u32());
    case 1: {
      static const int ks[] = {0, 1, 127, 128, 255, 256, 257, -1, std::numeric_limits<int>::min(),
                               std::numeric_limits<int>::max()};
      return ks[in.pick(10)];
    }
    default: return in.u8() + (in.u8() & 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  errInitFiles();
  errSetFatalHandler(ignoreReports);
  plat::set_headless(true);
  plat::script_answers(std::vector<int>(16, plat::IDIGNORE));
  blitInstall();

  Bytes in(data, size);
  const uint8_t flags = in.u8();
  const uint8_t flags2 = in.u8();
  blit::simdSetLevel(in.pick(4));

  // Palettes: the source's and the target's (index copies), of any length.
  palCTy srcPal, dstPal;
  {
    const int n = in.pick(258);
    std::vector<uint8_t> recs(size_t(n) * 4);
    for (auto& b : recs) b = in.u8();
    srcPal.SetEntries(recs.data(), uint32_t(n));
    dstPal.SetEntries(recs.data(), uint32_t(n / 2));
  }

  auto makeImage = [&](int kind, palCTy* pal) {
    const int w = in.pick(41), h = in.pick(41);
    const int extra = in.pick(4);
    const bool tight = (in.u8() & 1) != 0;
    return std::make_unique<FuzzImage>(w, h, kind, pal, extra, tight);
  };

  const int srcKind = kindOf(in.u8());
  const int dstKind = kindOf(in.u8());
  // A P8 image without a palette, or a direct-colour image with one, now and then.
  const bool srcHasPal = (srcKind == pel_FMT_P8) != ((flags & 0x01) != 0);
  const bool dstHasPal = dstKind == pel_FMT_P8 ? (flags & 0x02) == 0 : (flags2 & 0x08) != 0;
  std::unique_ptr<FuzzImage> src = makeImage(srcKind, srcHasPal ? &srcPal : nullptr);
  std::unique_ptr<FuzzImage> ownDst = makeImage(dstKind, dstHasPal ? &dstPal : nullptr);
  const bool self = (flags & 0x04) != 0;
  FuzzImage* dst = self ? src.get() : ownDst.get();

  if (flags & 0x08) {
    uint8_t key[4];
    for (auto& b : key) b = in.u8();
    src->SetColorKeyRGB(key);
  }

  imgDrawPrm prm;
  prm.mode = in.pick(18) - 1;
  switch (in.pick(4)) {
    case 0: prm.stretch = 0; break;
    case 1: prm.stretch = int(in.u32()); break;
    default: prm.stretch = in.pick(2);
  }
  prm.k = factorOf(in);
  prm.sx = scaleOf(in);
  prm.sy = (flags & 0x10) ? prm.sx : scaleOf(in);

  // Maps: none, one of their own (any kind, any size), or one of the images.
  std::unique_ptr<FuzzImage> ownMaps[3];
  auto chooseMap = [&](int slot, int ownKind) -> imgCTy* {
    switch (in.pick(6)) {
      case 0:
      case 1: return nullptr;
      case 2: return src.get();
      case 3: return dst;
      default: {
        const int kind = (in.u8() & 3) == 0 ? kindOf(in.u8()) : ownKind;
        ownMaps[slot] = makeImage(kind, nullptr);
        ownMaps[slot]->fill(in);
        return ownMaps[slot].get();
      }
    }
  };
  prm.alphaMap = chooseMap(0, pel_FMT_P8);
  prm.srcDepth = chooseMap(1, pel_FMT_FIXED16_16);
  prm.dstDepth = (flags2 & 0x01) ? prm.srcDepth : chooseMap(2, pel_FMT_FIXED16_16);

  imgRect rect{};
  const bool nullRect = (flags & 0x20) != 0;
  if (!nullRect) rect = {coordOf(in), coordOf(in), coordOf(in), coordOf(in)};
  const int x = coordOf(in), y = coordOf(in);

  src->fill(in);
  if (!self) dst->fill(in);

  // Images nothing writes must come out unchanged.
  const bool srcWritten = self || prm.dstDepth == src.get();
  const std::vector<uint8_t> srcBefore(src->buf.get(), src->buf.get() + src->bytes);

  // Images the caller left locked, each over a rectangle of its own.
  std::vector<imgCTy*> callerLocked;
  auto leaveLocked = [&](imgCTy* img) {
    if (!img || img->data) return;
    const imgRect part{in.pick(41), in.pick(41), in.pick(41), in.pick(41)};
    img->Lock(&part, img_LOCK_RW);
    callerLocked.push_back(img);
  };
  if (flags & 0x40) leaveLocked(src.get());
  if (flags2 & 0x02) leaveLocked(dst);
  if (flags2 & 0x04) {
    leaveLocked(prm.alphaMap);
    leaveLocked(prm.srcDepth);
    leaveLocked(prm.dstDepth);
  }

  const int draws = 1 + ((flags & 0x80) ? 1 : 0);
  for (int i = 0; i < draws; ++i) src->DrawEx(dst, x, y, nullRect ? nullptr : &rect, &prm);

  for (FuzzImage* img : {src.get(), ownDst.get(), ownMaps[0].get(), ownMaps[1].get(), ownMaps[2].get()}) {
    if (!img) continue;
    if (!img->padIntact()) fail();
    // Every lock the draw took is released.
    if (img->data && std::find(callerLocked.begin(), callerLocked.end(), img) == callerLocked.end()) fail();
  }
  if (!srcWritten && src->bytes && std::memcmp(srcBefore.data(), src->buf.get(), src->bytes) != 0) fail();

  plat::script_answers({});
  plat::take_shown_boxes();
  return 0;
}
