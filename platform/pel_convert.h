// Converting rows of pels into the window's format at present. Pairs of a
// 2-byte source and a 4-byte window format go through tables learnt once
// from SDL's own conversion of every source value (so the result is SDL's,
// pel for pel) without SDL's set-up per call; every other pair goes through
// SDL_ConvertPixels.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/sdl_internal.h"

namespace plat::detail {

class PelConverter {
 public:
  void convert(int width, int height, Uint32 src_format, const uint8_t* src, int src_pitch, Uint32 dst_format,
               uint8_t* dst, int dst_pitch);

 private:
  bool learn(Uint32 src_format, Uint32 dst_format);

  Uint32 src_ = SDL_PIXELFORMAT_UNKNOWN, dst_ = SDL_PIXELFORMAT_UNKNOWN;
  bool tables_ = false;      // the learnt pair converts through tables
  bool split_ = false;       // ... through one table per byte of a pel
  uint32_t low_[256] = {}, high_[256] = {};
  std::vector<uint32_t> all_;  // one entry per source value, when not split
};

}  // namespace plat::detail
