// Pel kinds: sizes, masks, SDL formats, single-pel access and colour packing.
#include <cstring>

#include "platform/display_internal.h"

namespace plat {

int pel_kind_bytes(int kind) {
  switch (kind) {
    case PEL_R8G8B8: return 3;
    case PEL_X8R8G8B8: return 4;
    case PEL_R5G6B5:
    case PEL_X1R5G5B5: return 2;
    default: return 0;
  }
}

// Masks describe the pel value as read_pel returns it, so the 24-bit kind shares the 32-bit kind's
// masks: bytes B, G, R read as 0xRRGGBB.
PixelFormat pixel_format_of_kind(int kind) {
  switch (kind) {
    case PEL_R8G8B8: return {kind, 24, 0xFF0000, 0x00FF00, 0x0000FF};
    case PEL_X8R8G8B8: return {kind, 32, 0xFF0000, 0x00FF00, 0x0000FF};
    case PEL_R5G6B5: return {kind, 16, 0xF800, 0x07E0, 0x001F};
    case PEL_X1R5G5B5: return {kind, 16, 0x7C00, 0x03E0, 0x001F};
    default: return {};
  }
}

namespace detail {

Uint32 sdl_format_of_kind(int kind) {
  switch (kind) {
    case PEL_R8G8B8: return SDL_PIXELFORMAT_BGR24;  // bytes B, G, R in memory
    case PEL_X8R8G8B8: return SDL_PIXELFORMAT_RGB888;
    case PEL_R5G6B5: return SDL_PIXELFORMAT_RGB565;
    case PEL_X1R5G5B5: return SDL_PIXELFORMAT_RGB555;
    default: return SDL_PIXELFORMAT_UNKNOWN;
  }
}

// Maps SDL formats back to kinds; ARGB8888 is also taken as X8R8G8B8 (its top byte is ignored), so
// that format does not survive a round trip through sdl_format_of_kind, which answers RGB888.
int kind_of_sdl_format(Uint32 format) {
  switch (format) {
    case SDL_PIXELFORMAT_BGR24: return PEL_R8G8B8;
    case SDL_PIXELFORMAT_RGB888:
    case SDL_PIXELFORMAT_ARGB8888: return PEL_X8R8G8B8;
    case SDL_PIXELFORMAT_RGB565: return PEL_R5G6B5;
    case SDL_PIXELFORMAT_RGB555: return PEL_X1R5G5B5;
    default: return PEL_NONE;
  }
}

// Only the colour bits of a kind take part in key compares; X1R5G5B5 leaves out its unused top
// bit.
uint32_t key_mask_of_kind(int kind) {
  switch (kind) {
    case PEL_R8G8B8:
    case PEL_X8R8G8B8: return 0xFFFFFF;
    case PEL_R5G6B5: return 0xFFFF;
    case PEL_X1R5G5B5: return 0x7FFF;
    default: return 0;
  }
}

// Pels are assembled little-endian; memcpy allows unaligned addresses. Any bpp other than 2, 3 or
// 4 reads as 0.
uint32_t read_pel(const uint8_t* p, int bpp) {
  switch (bpp) {
    case 2: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    case 3: return p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
    case 4: { uint32_t v; std::memcpy(&v, p, 4); return v; }
    default: return 0;
  }
}

// Bits of v above the pel's size are dropped; an unknown bpp writes nothing.
void write_pel(uint8_t* p, int bpp, uint32_t v) {
  switch (bpp) {
    case 2: { auto w = static_cast<uint16_t>(v); std::memcpy(p, &w, 2); break; }
    case 3: p[0] = static_cast<uint8_t>(v); p[1] = static_cast<uint8_t>(v >> 8); p[2] = static_cast<uint8_t>(v >> 16); break;
    case 4: std::memcpy(p, &v, 4); break;
    default: break;
  }
}

// Low bits of each channel are truncated. Example: c = 0x0000FF (pure red) gives r = 0xFF, so
// R5G6B5 packs (0xFF >> 3) << 11 = 0xF800.
uint32_t pack_colorref(int kind, uint32_t c) {
  const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  switch (kind) {
    case PEL_R8G8B8:
    case PEL_X8R8G8B8: return (r << 16) | (g << 8) | b;
    case PEL_R5G6B5: return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case PEL_X1R5G5B5: return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    default: return 0;
  }
}

}  // namespace detail
}  // namespace plat
