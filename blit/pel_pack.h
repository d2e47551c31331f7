// Pel packers: conversions between the 16-bit pel words (R5G6B5, X1R5G5B5,
// A1R5G5B5) and B, G, R byte colours. Widening shifts each field left (5-bit
// fields by 3, the 6-bit green by 2) and leaves the low bits 0; narrowing
// drops the low bits. Nothing rounds. Each routine writes its destination,
// reads its source by address and returns the destination.
#pragma once
#include <cstdint>

uint8_t* pel555ToRgb(uint8_t* dst, const uint16_t* src);    // B, G, R; bit 15 unused
uint8_t* pel555ToRgba(uint8_t* dst, const uint16_t* src);   // B, G, R, 255
uint8_t* pel565ToRgb(uint8_t* dst, const uint16_t* src);    // B, G, R
uint8_t* pel565ToRgba(uint8_t* dst, const uint16_t* src);   // B, G, R, 255
uint16_t* pelRgbTo565(uint16_t* dst, const uint8_t* bgr);   // the whole word
uint16_t* pelRgbTo555(uint16_t* dst, const uint8_t* bgr);   // fields; bit 15 kept
uint16_t* pel555To565(uint16_t* dst, const uint16_t* src);  // the whole word, green doubled
uint16_t* pel565To555(uint16_t* dst, const uint16_t* src);  // fields, green halved; bit 15 kept
uint16_t* pelRgbTo1555(uint16_t* dst, const uint8_t* bgr);  // the whole word, bit 15 set
uint16_t* pelRgbaTo1555(uint16_t* dst, const uint8_t* bgra);  // bit 15 = top bit of A
uint16_t* pelRgbxTo1555(uint16_t* dst, const uint8_t* bgrx);  // as pelRgbTo1555; byte 3 unread

// The colour key of an A1R5G5B5 source from the image's four key bytes:
// the word of pelRgbxTo1555.
uint16_t pelKeyTo1555(const uint8_t* keyBgra);
