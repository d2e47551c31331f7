// Converting rows of pels into the window's format at present. Pairs of a
// 2-byte source and a 4-byte window format go through tables learnt once
// from SDL's own conversion of every source value (so the result is SDL's,
// pel for pel) without SDL's set-up per call; where the formats' masks give
// a closed form (pel_expand.h) whose vector kernels agree with those tables
// on every value, rows of a kernel's block or more go through the kernels.
// Every other pair goes through SDL_ConvertPixels.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/pel_expand.h"
#include "platform/sdl_internal.h"

namespace plat::detail {

class PelConverter {
 public:
  // The widest vector level used: pel_vector_widest() unless lowered (tests
  // and benchmarks compare the levels; 0 is the tables alone).
  void set_max_level(int level);
  // The level the learnt pair converts at: 0 for tables or SDL.
  int level() const { return rows_ ? level_ : 0; }

  void convert(int width, int height, Uint32 src_format, const uint8_t* src, int src_pitch, Uint32 dst_format,
               uint8_t* dst, int dst_pitch);

 private:
  bool learn(Uint32 src_format, Uint32 dst_format);
  void learn_expansion(const std::vector<uint32_t>& sdl);

  Uint32 src_ = SDL_PIXELFORMAT_UNKNOWN, dst_ = SDL_PIXELFORMAT_UNKNOWN;
  bool tables_ = false;      // the learnt pair converts through tables
  bool split_ = false;       // ... through one table per byte of a pel
  uint32_t low_[256] = {}, high_[256] = {};
  std::vector<uint32_t> all_;  // one entry per source value, when not split
  int max_level_ = pel_vector_widest(), level_ = 0;
  PelExpansion expansion_;
  PelExpandRows rows_ = nullptr;  // the kernel of level_, when the closed form holds
  PelExpandRows narrow_rows_ = nullptr;  // SSE2's, for rows too narrow for AVX2's block
};

}  // namespace plat::detail
