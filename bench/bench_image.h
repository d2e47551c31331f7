// A CTy image over a vector of pels, for the benchmarks that draw through
// imgCTy::DrawEx: varied contents, or every byte `fill` when it is given.
#pragma once
#include <cstdint>
#include <vector>

#include "gfx/img.h"

class BenchImage : public imgCTy {
 public:
  std::vector<uint8_t> pels;
  BenchImage(int w, int h, int kind, palCTy* palette = nullptr, int fill = -1) {
    storageKind = img_STORE_ROWS;
    imgPelFmt fmt(kind);
    pelFmt.Init(kind, palette);
    imgCTy::SetSize(w, h, &fmt);
    pels.resize(size_t(w) * h * BytesPerPel());
    for (size_t i = 0; i < pels.size(); ++i) pels[i] = fill >= 0 ? uint8_t(fill) : uint8_t(i * 2654435761u >> 13);
  }
  void Lock(const imgRect* rect, int mode) override {
    if (data) return;
    imgCTy::Lock(rect, mode);
    pitch = width;
    data = pels.data() + (int64_t(lockRect.y) * width + lockRect.x) * BytesPerPel();
  }
  imgCTy* Clone() override { return nullptr; }
  void FreeBuffer() override {}
};
