// Display device and surfaces: a DirectDraw-shaped device over the SDL
// window. The device has a cooperative level (normal, or exclusive full
// screen with a display mode); surfaces are the primary (the window, or the
// full-screen mode's front buffer with an optional flip chain) and off-screen
// surfaces in "video" or "system" memory, with pels of kind 1 (B,G,R bytes),
// 2 (X8R8G8B8), 4 (R5G6B5) or 5 (X1R5G5B5). Every operation answers one of
// the result codes below; surfaces in video memory are lost when the mode
// changes or an exclusive device loses the foreground, and must be restored.
// Whatever reaches the primary is copied to the window at once (the changed
// rectangles only, converted from the full-screen format to the window's).
#pragma once
#include <cstdint>
#include <memory>

#include "platform/window.h"

namespace plat {

// Result codes (the DirectDraw values, so error-text tables can name them).
constexpr int32_t dd_code(uint32_t v) { return static_cast<int32_t>(v); }
constexpr int32_t DD_OK = 0;
constexpr int32_t DDERR_GENERIC = dd_code(0x80004005u);
constexpr int32_t DDERR_UNSUPPORTED = dd_code(0x80004001u);  // also "not implemented"
constexpr int32_t E_NOTIMPL = DDERR_UNSUPPORTED;
constexpr int32_t DDERR_INVALIDPARAMS = dd_code(0x80070057u);
constexpr int32_t DDERR_OUTOFMEMORY = dd_code(0x8007000Eu);
constexpr int32_t DDERR_CURRENTLYNOTAVAIL = dd_code(0x88760028u);
constexpr int32_t DDERR_INVALIDCAPS = dd_code(0x88760064u);
constexpr int32_t DDERR_INVALIDMODE = dd_code(0x88760078u);
constexpr int32_t DDERR_INVALIDRECT = dd_code(0x88760096u);
constexpr int32_t DDERR_NOCOOPERATIVELEVELSET = dd_code(0x887600D4u);
constexpr int32_t DDERR_NOCOLORKEY = dd_code(0x887600D7u);
constexpr int32_t DDERR_NOEXCLUSIVEMODE = dd_code(0x887600E1u);
constexpr int32_t DDERR_NOSTRETCHHW = dd_code(0x88760136u);
constexpr int32_t DDERR_OUTOFVIDEOMEMORY = dd_code(0x8876017Cu);
constexpr int32_t DDERR_SURFACEBUSY = dd_code(0x887601AEu);
constexpr int32_t DDERR_SURFACELOST = dd_code(0x887601C2u);
constexpr int32_t DDERR_WASSTILLDRAWING = dd_code(0x8876021Cu);
constexpr int32_t DDERR_PRIMARYSURFACEALREADYEXISTS = dd_code(0x88760234u);
constexpr int32_t DDERR_NOHWND = dd_code(0x88760239u);
constexpr int32_t DDERR_CANTCREATEDC = dd_code(0x88760245u);
constexpr int32_t DDERR_NOTFLIPPABLE = dd_code(0x88760246u);
constexpr int32_t DDERR_NOTLOCKED = dd_code(0x88760248u);
constexpr int32_t DDERR_WRONGMODE = dd_code(0x8876024Bu);
constexpr int32_t DDERR_IMPLICITLYCREATED = dd_code(0x8876024Cu);
constexpr int32_t DDERR_DCALREADYCREATED = dd_code(0x8876026Cu);
inline bool dd_failed(int32_t r) { return r < 0; }

// Pel kinds.
enum : int { PEL_NONE = 0, PEL_R8G8B8 = 1, PEL_X8R8G8B8 = 2, PEL_R5G6B5 = 4, PEL_X1R5G5B5 = 5 };
// Bytes per pel of a kind (0 for none or an unknown kind).
int pel_kind_bytes(int kind);

// Pixel format of a surface (what a format query answers).
struct PixelFormat {
  int kind = PEL_NONE;
  int bits = 0;
  uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
};
PixelFormat pixel_format_of_kind(int kind);

// Cooperative-level flags.
enum : unsigned { DDSCL_FULLSCREEN = 0x1, DDSCL_NORMAL = 0x8, DDSCL_EXCLUSIVE = 0x10, DDSCL_ALLOWMODEX = 0x40 };

// Surface capability flags.
enum : unsigned {
  DDSCAPS_BACKBUFFER = 0x4,
  DDSCAPS_COMPLEX = 0x8,
  DDSCAPS_FLIP = 0x10,
  DDSCAPS_FRONTBUFFER = 0x20,
  DDSCAPS_OFFSCREENPLAIN = 0x40,
  DDSCAPS_PRIMARYSURFACE = 0x200,
  DDSCAPS_SYSTEMMEMORY = 0x800,
  DDSCAPS_VIDEOMEMORY = 0x4000,
  DDSCAPS_NONLOCALVIDMEM = 0x8000000,
  DDSCAPS_LOCALVIDMEM = 0x10000000,
};

// Blit flags.
enum : unsigned { DDBLT_KEYSRC = 0x8000 };

struct SurfaceDesc {
  unsigned caps = 0;            // DDSCAPS_*; a created surface reports its memory kind here
  int width = 0, height = 0;    // off-screen surfaces; a primary reports its size
  int back_buffer_count = 0;    // flip chain of a primary (needs exclusive full screen)
  int pel_kind = PEL_NONE;      // off-screen: PEL_NONE takes the display's kind
  int pitch = 0;                // reported: bytes per row
};

struct LockedPels {
  uint8_t* bits = nullptr;  // first pel of the surface
  int pitch = 0;            // bytes per row
  int width = 0, height = 0;
  int pel_kind = PEL_NONE;
};

struct DeviceCaps {
  uint32_t vid_mem_total = 0, vid_mem_free = 0;        // local video memory in bytes
  uint32_t nonlocal_total = 0, nonlocal_free = 0;      // non-local video memory
  bool stretch = true;                                  // blits may scale
  bool color_key = true;                                // source colour-key blits
  bool flip = true;
};

struct DisplayMode {
  int width = 0, height = 0, bits = 0;
};

class TextDC;
class DisplayDevice;

class Surface {
 public:
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // Frees the surface (a flip-chain back buffer belongs to its primary:
  // releasing it does nothing).
  void release();

  // The whole surface: first pel and pitch. DDERR_SURFACEBUSY when locked
  // already or a text context is out. On the windowed primary the pels are
  // the window's client area.
  int32_t lock(LockedPels& out);
  int32_t unlock();
  bool locked() const;

  // Colour fill of a rectangle (nullptr = whole surface) with a pel of the
  // surface's kind. Clipped to the surface.
  int32_t color_fill(const Rect* dst, uint32_t pel);
  // Copies src_rect of src (nullptr = whole) into dst (nullptr = whole),
  // scaling when the sizes differ (DDERR_NOSTRETCHHW when the device cannot
  // stretch), skipping source pels whose value lies in the source's colour
  // key range with DDBLT_KEYSRC. The destination is clipped to this surface;
  // the source rectangle must lie inside the source (DDERR_INVALIDRECT).
  // Surfaces of different kinds answer E_NOTIMPL. On a windowed primary the
  // destination is in screen coordinates and clipped to the client area.
  int32_t blt(const Rect* dst, Surface* src, const Rect* src_rect, unsigned flags);
  // Source colour key: pels from low to high (bits above the kind's colour
  // bits ignored) are transparent in DDBLT_KEYSRC blits.
  int32_t set_color_key(uint32_t low, uint32_t high);
  int32_t clear_color_key();
  bool color_key(uint32_t& low, uint32_t& high) const;

  // Flip chain: the first back buffer becomes the front and is shown.
  int32_t flip();
  // The surface attached to a flip-chain primary (its first back buffer).
  int32_t attached_surface(Surface** out);

  // DD_OK or DDERR_SURFACELOST.
  int32_t is_lost() const;
  // DD_OK when not lost or restored. DDERR_IMPLICITLYCREATED for a flip
  // chain's back buffer (restore the primary), DDERR_WRONGMODE when the
  // display's format changed since the surface was made or an exclusive
  // device is not in front, DDERR_OUTOFVIDEOMEMORY when its video memory is
  // gone. Pels of a restored surface are as they were.
  int32_t restore();

  int32_t get_desc(SurfaceDesc& out) const;
  int32_t get_pixel_format(PixelFormat& out) const;
  bool is_primary() const;

  // Text drawing context over the surface's pels (see surface_text.h).
  // The surface counts as locked until release_dc.
  int32_t get_dc(TextDC** out);
  int32_t release_dc(TextDC* dc);

  // Test hooks.
  void test_force_lost();

  struct State;
  explicit Surface(std::unique_ptr<State> s);
  State& state() { return *s_; }

 private:
  std::unique_ptr<State> s_;
};

class DisplayDevice {
 public:
  // A new device (the one display of this program). DD_OK, or
  // DDERR_GENERIC when the video system cannot start.
  static int32_t create(std::unique_ptr<DisplayDevice>& out);
  ~DisplayDevice();  // surfaces still held fail from now on

  // DDSCL_NORMAL for a window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE for full
  // screen. hwnd may be null only for DDSCL_NORMAL (no primary then).
  int32_t set_cooperative_level(Hwnd hwnd, unsigned flags);
  // Full screen only: width, height and bits (15, 16, 24 or 32). Surfaces in
  // video memory and the primary are lost. The window covers the display;
  // where the display has no mode of that size, the picture is at the
  // window's top-left corner with black right of and below it.
  int32_t set_display_mode(int width, int height, int bits);
  // Back to the window's place and size from before full screen.
  int32_t restore_display_mode();
  // The mode in use: the full-screen mode, else the window's size and bits.
  int32_t get_display_mode(DisplayMode& out) const;
  // The kind new display-format surfaces get now.
  int display_pel_kind() const;

  int32_t create_surface(const SurfaceDesc& desc, Surface** out);
  int32_t get_caps(DeviceCaps& out) const;

  // Copies every changed rectangle of the primary to the window now. The
  // primary's operations do this themselves unless auto present is off.
  void present();
  void set_auto_present(bool on);

  // Test hooks.
  void test_set_video_memory(uint32_t local_bytes, uint32_t nonlocal_bytes);
  void test_fail_creates(int count, int32_t code = DDERR_OUTOFVIDEOMEMORY);
  void test_set_stretch(bool supported);
  void test_still_drawing(int count);  // the next count operations answer still-drawing
  void test_lose_all();

  struct State;

 private:
  DisplayDevice();
  std::shared_ptr<State> s_;
};

// Test hook: reads a pel of the window's own surface (in the window's format
// converted to 0x00RRGGBB). False when there is none or x, y lie outside.
bool test_read_window_pel(Hwnd hwnd, int x, int y, uint32_t& rgb);
// Test hook: fills the window's surface with a colour (0x00RRGGBB).
void test_clear_window(Hwnd hwnd, uint32_t rgb);

}  // namespace plat
