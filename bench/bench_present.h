// What the present benchmarks share: the pels written into every presented
// rectangle before each present (with one piece of code on both sides, so
// that writing costs the same), and SDL's own present of the same
// rectangles (SDL_BlitSurface + SDL_UpdateWindowSurfaceRects) as reference.
#pragma once
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/bench_window.h"
#include "platform/display.h"

namespace benchpresent {

// Frames and window surfaces always come from mmap, fresh and page-aligned.
// Left alone, glibc raises its mmap threshold when such a block is freed
// (a case that went full screen frees the window's surface), so that later
// cases get theirs from the heap and copying them costs otherwise: the
// figures would depend on the cases run before.
inline const bool kFreshLargeBlocks = mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;

using Rects = std::vector<SDL_Rect>;

// The rectangles of one frame: the whole screen, or eight scattered 32 x 24
// cells (of the application's dirty grid).
inline Rects rects_for(bool full) {
  if (full) return {{0, 0, benchwin::kW, benchwin::kH}};
  Rects v;
  for (int i = 0; i < 8; ++i) v.push_back({32 * (3 * i + 1), 24 * (2 * i + 1), 32, 24});
  return v;
}

// Pels of `bits` bits in the display device's kinds.
inline int pel_kind_of(int bits) { return bits == 16 ? plat::PEL_R5G6B5 : plat::PEL_X8R8G8B8; }

// The value written before present number `n`: never the one before it, so
// no row holds its pels already and neither side can skip it.
inline uint32_t frame_value(uint32_t n, int bytes) {
  return bytes == 2 ? (n & 0xFFFFu) : (n & 0xFFFFFFu);
}

// Writes `value` into every pel of the rectangles (pels of 2 or 4 bytes):
// one row of the value made once, then copied into each row.
inline void paint(uint8_t* bits, int pitch, int bytes, const Rects& rects, uint32_t value) {
  alignas(64) uint8_t row[benchwin::kW * 4];
  int made = 0;  // pels of `row` that hold the value
  for (const SDL_Rect& r : rects) {
    for (; made < r.w; ++made)
      if (bytes == 2)
        reinterpret_cast<uint16_t*>(row)[made] = static_cast<uint16_t>(value);
      else
        reinterpret_cast<uint32_t*>(row)[made] = value;
    for (int y = r.y; y < r.y + r.h; ++y)
      std::memcpy(bits + static_cast<size_t>(y) * pitch + static_cast<size_t>(r.x) * bytes, row,
                  static_cast<size_t>(r.w) * bytes);
  }
}

// Whether the window surface `ws` shows, at the top-left corner of the
// first rectangle, the last value written (as SDL converts it), so that a
// case is known to have presented new pels and not skipped them.
inline bool shows(SDL_Surface* ws, const Rects& rects, int bits, uint32_t n) {
  const int bytes = bits / 8;
  if (!ws || rects.empty() || ws->format->BytesPerPixel != 4) return false;
  const uint32_t value = frame_value(n, bytes);
  uint32_t want = 0;
  if (SDL_ConvertPixels(1, 1, bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888, &value, 4,
                        ws->format->format, &want, 4) != 0)
    return false;
  uint32_t got = 0;
  std::memcpy(&got, static_cast<const uint8_t*>(ws->pixels) + static_cast<size_t>(rects[0].y) * ws->pitch +
                        static_cast<size_t>(rects[0].x) * 4, 4);
  const uint32_t rgb = ws->format->Rmask | ws->format->Gmask | ws->format->Bmask;
  return (got & rgb) == (want & rgb);
}

// The surface of the bench's own window (the first window made).
inline SDL_Surface* bench_window_surface() {
  SDL_Window* win = nullptr;
  for (Uint32 id = 1; id < 64 && !win; ++id) win = SDL_GetWindowFromID(id);
  return win ? SDL_GetWindowSurface(win) : nullptr;
}

// SDL's present of a kW x kH frame of `bits` bits (RGB565 or RGB888) into
// a window surface. Each case makes its own window and frame, so that no
// earlier case (one that went full screen, say, and left the bench's window
// with another surface) changes what SDL's side costs. Needs SDL's video
// started (the bench's window made).
class SdlPresent {
 public:
  explicit SdlPresent(int bits) : bytes_(bits / 8) {
    win_ = SDL_CreateWindow("SdlPresent", 0, 0, benchwin::kW, benchwin::kH, SDL_WINDOW_SHOWN);
    ws_ = win_ ? SDL_GetWindowSurface(win_) : nullptr;
    if (!ws_) return;
    src_ = SDL_CreateRGBSurfaceWithFormat(0, benchwin::kW, benchwin::kH, bits,
                                          bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888);
    if (src_) SDL_FillRect(src_, nullptr, 0x1234);
  }
  ~SdlPresent() {
    if (src_) SDL_FreeSurface(src_);
    if (win_) SDL_DestroyWindow(win_);
  }
  SdlPresent(const SdlPresent&) = delete;
  SdlPresent& operator=(const SdlPresent&) = delete;

  bool ok() const { return src_ != nullptr; }
  SDL_Surface* window_surface() const { return ws_; }

  void paint(const Rects& rects, uint32_t n) {
    benchpresent::paint(static_cast<uint8_t*>(src_->pixels), src_->pitch, bytes_, rects, frame_value(n, bytes_));
  }

  void present(const Rects& rects) {
    for (SDL_Rect r : rects) {
      SDL_Rect dst = r;
      SDL_BlitSurface(src_, &r, ws_, &dst);
    }
    SDL_UpdateWindowSurfaceRects(win_, rects.data(), static_cast<int>(rects.size()));
  }

 private:
  int bytes_;
  SDL_Window* win_ = nullptr;
  SDL_Surface* ws_ = nullptr;
  SDL_Surface* src_ = nullptr;
};

// The timed loop of SDL's side: new pels into the rectangles, then present.
inline void run_sdl(benchmark::State& st, int bits, const Rects& rects) {
  SdlPresent sdl(bits);
  if (!sdl.ok()) {
    st.SkipWithError("no SDL window surface");
    return;
  }
  uint32_t n = 0;
  for (auto _ : st) {
    sdl.paint(rects, ++n);
    sdl.present(rects);
  }
  if (!shows(sdl.window_surface(), rects, bits, n)) st.SkipWithError("the window does not show the last pels");
}

}  // namespace benchpresent
