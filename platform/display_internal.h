// Device and surface state shared by the display, blit and text code of the
// platform layer.
#pragma once
#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/pel_convert.h"
#include "platform/sdl_internal.h"
#include "platform/surface_text.h"

namespace plat {

// Pels a surface's operations work on right now.
struct PelView {
  uint8_t* bits = nullptr;
  int pitch = 0, width = 0, height = 0, kind = PEL_NONE, bpp = 0;
};

class TextDC {
 public:
  Surface::State* surface = nullptr;
  uint32_t text_color = 0x000000;
  uint32_t bk_color = 0xFFFFFF;
  int bk_mode = OPAQUE;
  int org_x = 0, org_y = 0;
  bool touched = false;
  Rect changed;
};

struct DisplayDevice::State {
  bool alive = true;
  Hwnd hwnd = nullptr;
  unsigned coop = 0;
  bool mode_set = false;
  DisplayMode mode;
  SDL_Rect windowed{};  // the window's client rectangle before full screen
  uint32_t local_total = 64u << 20, local_used = 0;
  uint32_t nonlocal_total = 0, nonlocal_used = 0;
  int fail_creates = 0;
  int32_t fail_code = DDERR_OUTOFVIDEOMEMORY;
  bool stretch = true;
  int still_drawing = 0;
  bool was_active = true;
  bool auto_present = true;
  Surface::State* primary = nullptr;
  std::vector<Surface::State*> surfaces;
  std::vector<Rect> dirty;  // primary rectangles not yet shown
  std::vector<SDL_Rect> shown;  // the rectangles of the present being made
  detail::PelConverter converter;
  // A primary converted at present converts again only what changed
  // since, in pieces of kStalePels columns: per row, one bit a piece
  // (stale_words words a row); the window surface holds the rest already.
  // The window surface and primary pels they were converted for:
  static constexpr int kStalePels = 16;
  std::vector<uint64_t> stale;
  int stale_words = 0;
  int stale_width = -1;  // the primary's width the table is for
  const void* converted_from = nullptr;
  const void* converted_into = nullptr;
  int converted_w = 0, converted_h = 0, converted_pitch = 0;
  Uint32 converted_format = 0;
  unsigned converted_generation = 0;
  // The window surface whose margins beside a full-screen primary are black.
  const void* margins_of = nullptr;
  int margins_w = 0, margins_h = 0;
  unsigned margins_generation = 0;

  bool exclusive() const { return (coop & DDSCL_EXCLUSIVE) && (coop & DDSCL_FULLSCREEN); }
  int display_kind() const;
  void lose_all();
  void check_focus();
  // rows_marked: the caller has marked the changed columns itself.
  void mark_primary(const Rect& r, bool rows_marked = false);
  // Columns [left, right) of rows [top, bottom) of a converted primary changed.
  void mark_stale(int top, int bottom, int left, int right);
  // All of a converted primary is stale (its stale table sized to it).
  void all_stale();
  void present();
};

struct Surface::State {
  std::shared_ptr<DisplayDevice::State> dev;
  unsigned caps = 0;
  int width = 0, height = 0, kind = PEL_NONE, bpp = 0, pitch = 0;
  bool display_kind = false;  // made in the display's kind (a mode change makes it wrong)
  std::vector<uint8_t> buf;
  bool primary = false;
  bool with_mode = false;      // a primary made while a full-screen mode was set
  bool window_direct = false;  // windowed primary whose pels are the window's own
  int pool = 0;                // 0 system memory, 1 local video, 2 non-local video
  uint32_t pool_bytes = 0;
  bool reserved = false;       // pool_bytes are counted in the pool now
  bool lost = false;
  bool locked = false;
  std::unique_ptr<TextDC> dc;
  bool has_key = false;
  uint32_t key_lo = 0, key_hi = 0;
  std::vector<std::unique_ptr<Surface>> chain;  // a primary's back buffers
  Surface::State* front = nullptr;              // a back buffer's primary
  Surface* self = nullptr;

  bool view(PelView& v);
};

namespace detail {
Uint32 sdl_format_of_kind(int kind);
int kind_of_sdl_format(Uint32 format);
uint32_t key_mask_of_kind(int kind);
// Video-memory accounting of a surface: reserve_memory is true when the
// surface's bytes are counted (or it needs none); release_memory gives them back.
bool reserve_memory(Surface::State& s);
void release_memory(Surface::State& s);
uint32_t read_pel(const uint8_t* p, int bpp);
void write_pel(uint8_t* p, int bpp, uint32_t v);
// Packs a 0x00BBGGRR colour into a pel of a kind.
uint32_t pack_colorref(int kind, uint32_t colorref);
}  // namespace detail

}  // namespace plat
