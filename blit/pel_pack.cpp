// Pel packers between 16-bit pel words and B, G, R byte colours.
#include "blit/pel_pack.h"

namespace {
// Packs the top five bits of B, G and R into bits 0-4, 5-9 and 10-14, leaving bit 15 clear; for
// example B 0xFF, G 0x80, R 0x08 give 31, 16 and 1, so the word is 0x061F.
inline uint16_t fields555(const uint8_t* bgr) {
  return uint16_t(((bgr[2] >> 3) << 10) | ((bgr[1] >> 3) << 5) | (bgr[0] >> 3));
}
}  // namespace

uint8_t* pel555ToRgb(uint8_t* dst, const uint16_t* src) {
  const unsigned w = *src;
  // Widened fields keep their low three bits at zero, so a field of 31 becomes 248, not 255.
  dst[0] = uint8_t((w & 31) << 3);
  dst[1] = uint8_t(((w >> 5) & 31) << 3);
  dst[2] = uint8_t(((w >> 10) & 31) << 3);
  return dst;
}

uint8_t* pel555ToRgba(uint8_t* dst, const uint16_t* src) {
  pel555ToRgb(dst, src);
  dst[3] = 255;
  return dst;
}

uint8_t* pel565ToRgb(uint8_t* dst, const uint16_t* src) {
  const unsigned w = *src;
  dst[0] = uint8_t((w & 31) << 3);
  dst[1] = uint8_t(((w >> 5) & 63) << 2);
  dst[2] = uint8_t(((w >> 11) & 31) << 3);
  return dst;
}

uint8_t* pel565ToRgba(uint8_t* dst, const uint16_t* src) {
  pel565ToRgb(dst, src);
  dst[3] = 255;
  return dst;
}

uint16_t* pelRgbTo565(uint16_t* dst, const uint8_t* bgr) {
  *dst = uint16_t(((bgr[2] >> 3) << 11) | ((bgr[1] >> 2) << 5) | (bgr[0] >> 3));
  return dst;
}

// Reads *dst before writing it, so dst must already hold a word whose bit 15 is wanted.
uint16_t* pelRgbTo555(uint16_t* dst, const uint8_t* bgr) {
  *dst = uint16_t((*dst & 0x8000u) | fields555(bgr));
  return dst;
}

uint16_t* pel555To565(uint16_t* dst, const uint16_t* src) {
  // A green of 31 becomes 62, so the 6-bit green never reaches 63.
  const unsigned w = *src;
  *dst = uint16_t((((w >> 10) & 31) << 11) | ((((w >> 5) & 31) << 1) << 5) | (w & 31));
  return dst;
}

uint16_t* pel565To555(uint16_t* dst, const uint16_t* src) {
  const unsigned w = *src;
  *dst = uint16_t((*dst & 0x8000u) | (((w >> 11) & 31) << 10) | ((((w >> 5) & 63) >> 1) << 5) | (w & 31));
  return dst;
}

uint16_t* pelRgbTo1555(uint16_t* dst, const uint8_t* bgr) {
  *dst = uint16_t(0x8000u | fields555(bgr));
  return dst;
}

// An alpha of 128 or more sets bit 15; below 128 clears it.
uint16_t* pelRgbaTo1555(uint16_t* dst, const uint8_t* bgra) {
  *dst = uint16_t(((bgra[3] >> 7) << 15) | fields555(bgra));
  return dst;
}

uint16_t* pelRgbxTo1555(uint16_t* dst, const uint8_t* bgrx) { return pelRgbTo1555(dst, bgrx); }

uint16_t pelKeyTo1555(const uint8_t* keyBgra) {
  // Bit 15 is always set and byte 3 of the key is never read.
  uint16_t w = 0;
  pelRgbxTo1555(&w, keyBgra);
  return w;
}
