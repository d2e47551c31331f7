// Lines of the image base class: horizontal and vertical runs with a 32-bit
// on/off pattern and a general line by a floating-point DDA. Every line is
// held to the image; the pattern stays aligned to the line's first pel.
#include <cstdlib>

#include "gfx/img.h"
#include "gfx/img_pel.h"

using namespace gfx_detail;

namespace {

// A straight run of `length` pels from (x, y), one step of (dx, dy) apart.
void drawRun(imgCTy* img, const char* method, uint32_t pel, int x, int y, int length, uint32_t pattern, bool across) {
  const int bytes = plainPelBytes(img->pelFmt.kind);
  imgRect area = across ? imgRect{x, y, length, 1} : imgRect{x, y, 1, length};
  const bool inside = length > 0 && clipToImage(img, &area);
  if (!bytes) {
    if (inside) img->Lock(&area, img_LOCK_WRITE);
    reportNotImplemented(method);
    if (inside) img->Unlock();
    return;
  }
  if (!inside) return;
  const int skipped = across ? area.x - x : area.y - y;
  const int count = across ? area.w : area.h;
  if (uint8_t* p = lockArea(img, area, img_LOCK_WRITE)) {
    withPelBytes(bytes, [&](auto n) {
      constexpr int N = decltype(n)::value;
      const int64_t step = across ? N : int64_t(img->pitch) * N;
      for (int i = 0; i < count; ++i) {
        if ((pattern >> ((skipped + i) & 31)) & 1u) pelPut<N>(p + i * step, pel);
      }
    });
  }
  img->Unlock();
}

}  // namespace

void imgCTy::DrawHLine(uint32_t pel, int x, int y, int length, uint32_t pattern) {
  drawRun(this, "imgCTy::DrawHLine", pel, x, y, length, pattern, true);
}

void imgCTy::DrawVLine(uint32_t pel, int x, int y, int length, uint32_t pattern) {
  drawRun(this, "imgCTy::DrawVLine", pel, x, y, length, pattern, false);
}

void imgCTy::DrawLine(uint32_t pel, int x0, int y0, int x1, int y1, uint32_t) {
  const int bytes = plainPelBytes(pelFmt.kind);
  const int64_t left = x0 < x1 ? x0 : x1, top = y0 < y1 ? y0 : y1;
  const int64_t nx = std::llabs(int64_t(x1) - x0) + 1, ny = std::llabs(int64_t(y1) - y0) + 1;
  imgRect area = {int(left), int(top), int(nx > 0x7FFFFFFF ? 0x7FFFFFFF : nx),
                  int(ny > 0x7FFFFFFF ? 0x7FFFFFFF : ny)};
  const bool inside = clipToImage(this, &area);
  if (!bytes) {
    if (inside) Lock(&area, img_LOCK_WRITE);
    reportNotImplemented("imgCTy::DrawLine");
    if (inside) Unlock();
    return;
  }
  if (!inside) return;
  uint8_t* base = lockArea(this, area, img_LOCK_WRITE);
  if (!base) {
    Unlock();
    return;
  }
  withPelBytes(bytes, [&](auto n) {
    constexpr int N = decltype(n)::value;
    auto plot = [&](int64_t column, int64_t row) {
      const int64_t px = left + column, py = top + row;
      if (px < area.x || py < area.y || px >= int64_t(area.x) + area.w || py >= int64_t(area.y) + area.h) return;
      pelPut<N>(base + ((py - area.y) * pitch + (px - area.x)) * N, pel);
    };
    // Step along the longer side (x on ties) from the end point with the
    // smaller coordinate on it; the other coordinate moves by a constant
    // float increment and is rounded by adding 0.5 and truncating.
    const bool alongX = nx >= ny;
    const int64_t major = alongX ? nx : ny, minor = alongX ? ny : nx;
    const bool firstStarts = alongX ? x0 <= x1 : y0 <= y1;
    const int64_t startMinor = alongX ? (firstStarts ? y0 : y1) - top : (firstStarts ? x0 : x1) - left;
    const int64_t endMinor = alongX ? (firstStarts ? y1 : y0) - top : (firstStarts ? x1 : x0) - left;
    float increment = major > 1 ? float(minor - 1) / float(major - 1) : 0.0f;
    if (endMinor < startMinor) increment = -increment;
    float at = float(startMinor);
    for (int64_t i = 0; i < major; ++i, at += increment) {
      int64_t m = int64_t(at + 0.5f);
      if (m < 0) m = 0;
      if (m > minor - 1) m = minor - 1;
      if (alongX)
        plot(i, m);
      else
        plot(m, i);
    }
  });
  Unlock();
}
