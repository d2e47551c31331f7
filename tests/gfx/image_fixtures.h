// Test helpers of the image layer and the blitter: a plain image over a
// byte vector (with a count of real locks), and a recorder of the error
// reports that reach the fatal handler (answered Ignore, so no box and no exit).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/err.h"
#include "gfx/img.h"

class MemImage : public imgCTy {
 public:
  std::vector<uint8_t> pels;
  int locks = 0;  // Lock calls that took effect

  MemImage(int w, int h, int kind, palCTy* palette = nullptr) {
    storageKind = img_STORE_ROWS;
    imgPelFmt fmt(kind, palette);
    SetSize(w, h, &fmt);
  }
  MemImage(const MemImage& other) : imgCTy(other), pels(other.pels) {}

  void SetSize(int w, int h, const imgPelFmt* fmt) override {
    imgCTy::SetSize(w, h, fmt);
    if (fmt) pelFmt.Assign(*fmt);
    const int64_t bytes = imgBufferBytes(w, h, pelFmt.kind);
    pels.assign(bytes > 0 ? size_t(bytes) : 0, 0);
  }
  void Lock(const imgRect* rect, int mode) override {
    if (data) return imgCTy::Lock(rect, mode);
    imgCTy::Lock(rect, mode);
    ++locks;
    pitch = width;
    data = pels.data() + (int64_t(lockRect.y) * width + lockRect.x) * BytesPerPel();
  }
  imgCTy* Clone() override { return new MemImage(*this); }
  void FreeBuffer() override { pels.clear(); }

  uint8_t* At(int x, int y) { return pels.data() + (size_t(y) * width + x) * BytesPerPel(); }
};

struct Report {
  int code;
  std::string text;
};

// Installs a fatal handler that records every error-level report and
// answers Ignore; restores the default handler when it goes.
class ReportRecorder {
 public:
  ReportRecorder() {
    errInitFiles();
    reports().clear();
    errSetFatalHandler([](ErrState* st) {
      reports().push_back({st->code, st->text ? st->text : ""});
      return int(errANSWER_IGNORE);
    });
  }
  ~ReportRecorder() { errSetFatalHandler(errDefaultFatal); }
  ReportRecorder(const ReportRecorder&) = delete;
  ReportRecorder& operator=(const ReportRecorder&) = delete;

  static std::vector<Report>& reports() {
    static std::vector<Report> list;
    return list;
  }
  // The recorded reports since the last call.
  std::vector<Report> Take() {
    auto out = reports();
    reports().clear();
    return out;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (auto& r : Take()) out.push_back(r.text);
    return out;
  }
};

inline uint32_t Bgra(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}

// Draws go through the software blitter while it lives; the previous back
// end (none in the image tests) comes back afterwards.
#include "blit/blit.h"
#include "gfx/img_drawex.h"
class BlitScope {
 public:
  BlitScope() : saved_(imgGetDrawExHook()) { blitInstall(); }
  ~BlitScope() { imgSetDrawExHook(saved_); }
  BlitScope(const BlitScope&) = delete;
  BlitScope& operator=(const BlitScope&) = delete;

 private:
  imgDrawExFn saved_;
};
