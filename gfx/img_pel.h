// Pel access shared by the image operations that write or read single pels
// (fill, probe, lines): loads and stores of 1- to 4-byte pels, the kinds
// with a plain layout, and locking an area of an image that may already be
// locked.
#pragma once
#include <cstdint>
#include <type_traits>

#include "gfx/img.h"

namespace orvik {
class LogChannel;
}

namespace gfx_detail {

template <int Bytes>
inline void pelPut(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  if constexpr (Bytes > 1) p[1] = uint8_t(v >> 8);
  if constexpr (Bytes > 2) p[2] = uint8_t(v >> 16);
  if constexpr (Bytes > 3) p[3] = uint8_t(v >> 24);
}

template <int Bytes>
inline uint32_t pelGet(const uint8_t* p) {
  uint32_t v = p[0];
  if constexpr (Bytes > 1) v |= uint32_t(p[1]) << 8;
  if constexpr (Bytes > 2) v |= uint32_t(p[2]) << 16;
  if constexpr (Bytes > 3) v |= uint32_t(p[3]) << 24;
  return v;
}

// Bytes per pel of the kinds whose pels the fill, the probe and the lines
// handle (1 to 6, 9, 10); 0 for the others.
inline int plainPelBytes(int kind) {
  switch (kind) {
    case pel_FMT_R8G8B8:
      return 3;
    case pel_FMT_X8R8G8B8:
    case pel_FMT_A8R8G8B8:
    case pel_FMT_FIXED16_16:
      return 4;
    case pel_FMT_R5G6B5:
    case pel_FMT_X1R5G5B5:
    case pel_FMT_A1R5G5B5:
      return 2;
    case pel_FMT_P8:
      return 1;
    default:
      return 0;
  }
}

// Calls f(std::integral_constant<int, bytes>) for 1 to 4 bytes.
template <class F>
inline void withPelBytes(int bytes, F&& f) {
  switch (bytes) {
    case 1:
      f(std::integral_constant<int, 1>{});
      break;
    case 2:
      f(std::integral_constant<int, 2>{});
      break;
    case 3:
      f(std::integral_constant<int, 3>{});
      break;
    case 4:
      f(std::integral_constant<int, 4>{});
      break;
    default:
      break;
  }
}

// Address of pel (area.x, area.y) for work on the area (which lies in the
// image). An unlocked image is locked over the area in the mode; an image
// that is locked already keeps its lock, and the area must lie inside it
// (else -62 "Bad range" is reported). Null when there are no pels.
uint8_t* lockArea(imgCTy* img, const imgRect& area, int mode);

// The corner of a lock of an encoded image, which decodes the whole image
// and points `data` at the rectangle's corner (null rectangle: 0, 0): the
// rectangle into *want and the corner's pel index into *corner. A corner
// outside the image is reported (-62 "Bad range") and gives false.
bool decodedLockCorner(const imgCTy* img, const imgRect* rect, imgRect* want, int64_t* corner);

// The area held to the image {0, 0, width, height}; false when nothing of
// it is left.
bool clipToImage(const imgCTy* img, imgRect* area);

// Reports "<class>::<method>: This is not impelmetned yet" at error level.
void reportNotImplemented(const char* method);

// Warnings of the image layer ("gfx" channel).
orvik::LogChannel& gfxLogWarning();

}  // namespace gfx_detail
