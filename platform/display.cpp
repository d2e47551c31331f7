// The display device: cooperative level, display mode, surface creation with
// video-memory accounting, loss of surfaces and presenting the primary's
// changed rectangles to the SDL window.
#include <algorithm>
#include <cstdio>

#include "platform/display_internal.h"
#include "platform/first_frame.h"
#include "platform/full_screen_window.h"

namespace plat {
namespace {
// Largest width or height accepted for display modes and offscreen surfaces.
constexpr int kMaxSide = 16384;
// Times window surfaces were written behind the devices' backs (tests).
unsigned g_window_pels_changed = 0;

// Rounds up to a multiple of 4 for row pitches: 13 becomes 16, 12 stays 12.
int align4(int v) { return (v + 3) & ~3; }

SDL_Surface* window_surface(Hwnd hwnd) {
  SDL_Window* w = detail::sdl_window(hwnd);
  return w ? SDL_GetWindowSurface(w) : nullptr;
}

// Depths other than 15, 16, 24 and 32 give PEL_NONE, which set_display_mode turns into
// DDERR_INVALIDMODE.
int kind_of_bits(int bits) {
  switch (bits) {
    case 15: return PEL_X1R5G5B5;
    case 16: return PEL_R5G6B5;
    case 24: return PEL_R8G8B8;
    case 32: return PEL_X8R8G8B8;
    default: return PEL_NONE;
  }
}

// Pool 1 is local video memory; any other pool is nonlocal. The two tests avoid adding used and
// bytes, so nothing overflows: with total 100 and used 60, a request of 50 fails because 60 > 100
// - 50.
bool reserve(DisplayDevice::State& d, int pool, uint32_t bytes) {
  uint32_t& used = pool == 1 ? d.local_used : d.nonlocal_used;
  const uint32_t total = pool == 1 ? d.local_total : d.nonlocal_total;
  if (bytes > total || used > total - bytes) return false;
  used += bytes;
  return true;
}

void unreserve(DisplayDevice::State& d, int pool, uint32_t bytes) {
  uint32_t& used = pool == 1 ? d.local_used : d.nonlocal_used;
  // Never goes below zero, even when more is released than is recorded as used.
  used -= std::min(used, bytes);
}

}  // namespace

bool detail::reserve_memory(Surface::State& s) {
  // Surfaces in system memory (pool 0) or already holding their reservation need nothing and
  // succeed.
  if (!s.pool || s.reserved) return true;
  s.reserved = reserve(*s.dev, s.pool, s.pool_bytes);
  return s.reserved;
}

void detail::release_memory(Surface::State& s) {
  if (s.reserved && s.pool) unreserve(*s.dev, s.pool, s.pool_bytes);
  s.reserved = false;
}
using detail::release_memory;

// ---- device state ---------------------------------------------------------

int DisplayDevice::State::display_kind() const {
  // With a mode set, the kind follows the mode's bits; otherwise the window surface's format,
  // falling back to X8R8G8B8 when the format is unknown or there is no window surface.
  if (mode_set) return kind_of_bits(mode.bits);
  if (SDL_Surface* ws = window_surface(hwnd)) {
    const int k = detail::kind_of_sdl_format(ws->format->format);
    return k ? k : PEL_X8R8G8B8;
  }
  return PEL_X8R8G8B8;
}

void DisplayDevice::State::lose_all() {
  for (Surface::State* s : surfaces) {
    // The primary, back buffers (those with a front) and video-memory surfaces are lost and give
    // their reservations back; system-memory offscreen surfaces keep their contents. Pending dirty
    // rectangles are dropped.
    if (!s->primary && !s->front && s->pool == 0) continue;  // system memory stays
    s->lost = true;
    release_memory(*s);
  }
  dirty.clear();
}

// An exclusive device loses its surfaces when its window leaves the front.
void DisplayDevice::State::check_focus() {
  // Only an exclusive device with a window is checked, and surfaces are lost only on the change
  // from active to inactive, not on every check while inactive.
  if (!exclusive() || !hwnd) return;
  const bool now = is_active(hwnd);
  if (was_active && !now) lose_all();
  was_active = now;
}

namespace {
using Word = uint64_t;
// One stale bit stands for a piece of this many pels of a primary row.
constexpr int kPiece = DisplayDevice::State::kStalePels;

// n bits from bit b on.
Word ones(int b, int n) { return (n >= 64 ? ~Word{0} : ((Word{1} << n) - 1)) << b; }
// The bits of word w that stand for pieces p0 to p1.
Word range_mask(int w, int p0, int p1) {
  // Clamps the piece range to word w's 64 bits: for word 1 with pieces 70 to 200, bits 6 to 63 are
  // selected.
  const int lo = std::max(p0 - w * 64, 0), hi = std::min(p1 - w * 64, 63);
  return ones(lo, hi - lo + 1);
}
// Sets (or clears) the bits of pieces p0 to p1 of a row.
void set_pieces(Word* row, int p0, int p1, bool on) {
  for (int p = p0; p <= p1;) {
    // Each step takes the bits from b up to the end of the word or up to p1, whichever comes
    // first.
    const int w = p / 64, b = p % 64, n = std::min(64 - b, p1 - p + 1);
    const Word m = ones(b, n);
    row[w] = on ? row[w] | m : row[w] & ~m;
    p += n;
  }
}
}  // namespace

void DisplayDevice::State::all_stale() {
  stale_width = primary->width;
  // Words per row, rounded up so every piece of a row has a bit.
  stale_words = (primary->width + kPiece * 64 - 1) / (kPiece * 64);
  // Every piece of every row is marked, so the next present converts the whole picture.
  stale.assign(size_t(stale_words) * size_t(primary->height), ~Word{0});
}

void DisplayDevice::State::mark_stale(int top, int bottom, int left, int right) {
  // A window-direct primary draws straight into the window surface, so nothing is ever stale.
  if (!primary || primary->window_direct) return;
  top = std::max(top, 0);
  bottom = std::min(bottom, primary->height);
  left = std::max(left, 0);
  right = std::min(right, primary->width);
  if (top >= bottom || left >= right) return;
  // A bitmap shaped for another primary size is rebuilt as all stale before any bits are set.
  if (stale.size() != size_t(stale_words) * size_t(primary->height) || stale_width != primary->width) all_stale();
  for (int y = top; y < bottom; ++y)
    set_pieces(stale.data() + size_t(y) * stale_words, left / kPiece, (right - 1) / kPiece, true);
}

void DisplayDevice::State::mark_primary(const Rect& r, bool rows_marked) {
  if (r.empty()) return;
  // Callers that have already marked the rows stale pass rows_marked to skip doing it twice.
  if (!rows_marked) mark_stale(r.top, r.bottom, r.left, r.right);
  dirty.push_back(r);
  if (auto_present) present();
}

void DisplayDevice::State::present() {
  if (!primary || dirty.empty()) return;
  SDL_Window* win = detail::sdl_window(hwnd);
  SDL_Surface* ws = win ? SDL_GetWindowSurface(win) : nullptr;
  // With no window surface or a lost primary, the dirty rectangles are dropped without being
  // shown.
  if (!ws || primary->lost) {
    dirty.clear();
    return;
  }
  std::vector<SDL_Rect>& rects = shown;
  rects.clear();
  // Only a primary with its own pel buffer needs conversion into the window surface.
  const bool convert = !primary->window_direct;
  const Uint32 src_fmt = detail::sdl_format_of_kind(primary->kind);
  if (convert) {
    // Other pels or another window surface than last time: everything anew.
    if (converted_from != primary->buf.data() || converted_into != ws->pixels || converted_w != ws->w ||
        converted_h != ws->h || converted_pitch != ws->pitch || converted_format != ws->format->format ||
        converted_generation != g_window_pels_changed ||
        stale.size() != size_t(stale_words) * size_t(primary->height) || stale_width != primary->width) {
      // The remembered buffer, window surface, size, pitch, format and generation are taken over
      // so the next present can tell whether its conversions still hold.
      all_stale();
      converted_from = primary->buf.data();
      converted_into = ws->pixels;
      converted_w = ws->w;
      converted_h = ws->h;
      converted_pitch = ws->pitch;
      converted_format = ws->format->format;
      converted_generation = g_window_pels_changed;
    }
  }
  // A full-screen window larger than the mode (the display had no mode of
  // its size) shows the picture at its top-left corner and black right of
  // and below it, cleared once for each new window surface (and after
  // writes behind the device's back).
  SDL_Rect margins[2]{};
  // Margins are filled only in a set mode with a window larger than the primary, and only when the
  // window surface or the generation changed since the last fill.
  if (mode_set &&
      (ws->pixels != margins_of || ws->w != margins_w || ws->h != margins_h ||
       margins_generation != g_window_pels_changed) &&
      (ws->w > primary->width || ws->h > primary->height)) {
    margins_of = ws->pixels;
    margins_w = ws->w;
    margins_h = ws->h;
    margins_generation = g_window_pels_changed;
    // With a 1920x1080 window and a 1600x900 primary, the margins are {1600, 0, 320, 1080} to the
    // right and {0, 900, 1600, 180} below.
    const int w = std::min(ws->w, primary->width), h = std::min(ws->h, primary->height);
    margins[0] = {w, 0, ws->w - w, ws->h};
    margins[1] = {0, h, w, ws->h - h};
    for (const SDL_Rect& m : margins)
      if (m.w > 0 && m.h > 0) SDL_FillRect(ws, &m, SDL_MapRGB(ws->format, 0, 0, 0));
  }
  const int out_bpp = ws->format->BytesPerPixel;
  for (const Rect& d : dirty) {
    // Each dirty rectangle is clipped to both the window surface and the primary.
    Rect r{std::max(d.left, 0), std::max(d.top, 0), std::min({d.right, ws->w, primary->width}),
           std::min({d.bottom, ws->h, primary->height})};
    if (r.empty()) continue;
    if (convert) {
      // The stale pieces of the rectangle's rows, run by run; the rest is
      // in the window surface already. Rows stale across the whole
      // rectangle go together, in one conversion a run of such rows.
      const int p0 = r.left / kPiece, p1 = (r.right - 1) / kPiece;
      // True when every piece from p0 to p1 of row y is stale.
      const auto whole = [&](int y) {
        const Word* row = stale.data() + size_t(y) * stale_words;
        for (int w = p0 / 64; w <= p1 / 64; ++w)
          if ((row[w] & range_mask(w, p0, p1)) != range_mask(w, p0, p1)) return false;
        return true;
      };
      const auto convert_rows = [&](int x0, int x1, int y, int rows) {
        const uint8_t* src = primary->buf.data() + static_cast<size_t>(y) * primary->pitch +
                             static_cast<size_t>(x0) * primary->bpp;
        uint8_t* dst = static_cast<uint8_t*>(ws->pixels) + static_cast<size_t>(y) * ws->pitch +
                       static_cast<size_t>(x0) * out_bpp;
        converter.convert(x1 - x0, rows, src_fmt, src, primary->pitch, ws->format->format, dst, ws->pitch);
      };
      // Runs of wholly stale rows go to the converter in one call; other rows are converted run by
      // run within the row.
      for (int y = r.top; y < r.bottom;) {
        if (whole(y)) {
          int end = y + 1;
          while (end < r.bottom && whole(end)) ++end;
          convert_rows(r.left, r.right, y, end - y);
          y = end;
          continue;
        }
        const Word* row = stale.data() + size_t(y) * stale_words;
        for (int w = p0 / 64; w <= p1 / 64; ++w) {
          Word bits = row[w] & range_mask(w, p0, p1);
          while (bits) {
            // b is the first stale piece and n the length of the run of stale pieces from there:
            // for bits 0b0111000, b is 3 and n is 3, pieces 3 to 5. n is 64 only when the whole
            // word is stale from bit 0.
            const int b = __builtin_ctzll(bits);
            const Word run = bits >> b;
            const int n = ~run ? __builtin_ctzll(~run) : 64;
            bits &= ~ones(b, n);
            // The run's pels are clipped to the rectangle, since its first and last pieces may
            // stick out of it.
            convert_rows(std::max((w * 64 + b) * kPiece, r.left), std::min((w * 64 + b + n) * kPiece, r.right), y, 1);
          }
        }
        ++y;
      }
    }
    rects.push_back({r.left, r.top, r.width(), r.height()});
  }
  // The pieces the shown rectangles cover whole are converted now (a piece
  // cut by a rectangle's edge stays stale).
  if (convert) {
    for (const SDL_Rect& r : rects) {
      // p0 rounds up and p1 rounds down, so only wholly covered pieces are cleared; with 8-pel
      // pieces, a rectangle from x 5 to 20 clears piece 1 only. A rectangle reaching the primary's
      // right edge also clears its narrower last piece.
      const int p0 = (r.x + kPiece - 1) / kPiece;
      const int p1 = r.x + r.w == primary->width ? (primary->width - 1) / kPiece : (r.x + r.w) / kPiece - 1;
      if (p0 > p1) continue;
      for (int y = r.y; y < r.y + r.h; ++y) set_pieces(stale.data() + size_t(y) * stale_words, p0, p1, false);
    }
  }
  // The dirty list is emptied here, whether or not any rectangle survived clipping.
  dirty.clear();
  for (const SDL_Rect& m : margins)
    if (m.w > 0 && m.h > 0) rects.push_back(m);
  // The margins are appended after the converted rectangles, so they are shown in the same window
  // update.
  if (rects.empty()) return;
  SDL_UpdateWindowSurfaceRects(win, rects.data(), static_cast<int>(rects.size()));
  // Counted only when something was actually sent to the window.
  detail::note_frame_shown();
}

// ---- surface state --------------------------------------------------------

bool Surface::State::view(PelView& v) {
  // A window-direct surface views the window surface itself and takes over its size and pitch; it
  // fails once the window's format no longer matches the surface's kind.
  if (window_direct) {
    SDL_Surface* ws = window_surface(dev->hwnd);
    if (!ws || detail::kind_of_sdl_format(ws->format->format) != kind) return false;
    width = ws->w;
    height = ws->h;
    pitch = ws->pitch;
    v = {static_cast<uint8_t*>(ws->pixels), ws->pitch, ws->w, ws->h, kind, bpp};
    return true;
  }
  if (primary && !dev->mode_set) {
    // A windowed primary in its own format follows the client size.
    int w = 0, h = 0;
    if (!get_client_size(dev->hwnd, w, h)) return false;
    // A size change replaces the buffer with zeros, dropping what was drawn before.
    if (w != width || h != height) {
      width = w;
      height = h;
      pitch = align4(w * bpp);
      buf.assign(static_cast<size_t>(pitch) * h, 0);
    }
  }
  v = {buf.data(), pitch, width, height, kind, bpp};
  return true;
}

// ---- device ---------------------------------------------------------------

DisplayDevice::DisplayDevice() : s_(std::make_shared<State>()) {}

int32_t DisplayDevice::create(std::unique_ptr<DisplayDevice>& out) {
  // No device is made when SDL video cannot be started.
  if (!detail::sdl_video_init()) return DDERR_GENERIC;
  out.reset(new DisplayDevice());
  return DD_OK;
}

DisplayDevice::~DisplayDevice() {
  // Surfaces share this State, so it is left marked as not alive and without a primary after every
  // surface is lost.
  if (s_->mode_set) restore_display_mode();
  for (Surface::State* s : s_->surfaces) {
    s->lost = true;
    release_memory(*s);
  }
  s_->alive = false;
  s_->primary = nullptr;
}

int32_t DisplayDevice::set_cooperative_level(Hwnd hwnd, unsigned flags) {
  const bool full = flags & DDSCL_FULLSCREEN;
  // Full screen and exclusive must be asked for together; a non-full-screen level must ask for the
  // normal level.
  if (full != static_cast<bool>(flags & DDSCL_EXCLUSIVE)) return DDERR_INVALIDPARAMS;
  if (!full && !(flags & DDSCL_NORMAL)) return DDERR_INVALIDPARAMS;
  if (hwnd && !is_window(hwnd)) return DDERR_INVALIDPARAMS;
  if (full && !hwnd) return DDERR_NOHWND;
  // Leaving exclusive mode restores the display mode it set.
  if (s_->exclusive() && !full && s_->mode_set) restore_display_mode();
  s_->hwnd = hwnd;
  s_->coop = flags;
  // A device without a window counts as active.
  s_->was_active = hwnd ? is_active(hwnd) : true;
  return DD_OK;
}

int32_t DisplayDevice::set_display_mode(int width, int height, int bits) {
  if (!s_->exclusive()) return DDERR_NOEXCLUSIVEMODE;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || !kind_of_bits(bits))
    return DDERR_INVALIDMODE;
  SDL_Window* win = detail::sdl_window(s_->hwnd);
  if (!win) return DDERR_NOHWND;
  // Failing to enter full screen is only logged: the mode is recorded anyway and drawing goes into
  // the window.
  if (!detail::enter_full_screen(win, width, height, s_->windowed, !s_->mode_set))
    std::fprintf(stderr, "display: full screen %dx%d not available (%s); drawing into the window\n", width,
                 height, SDL_GetError());
  s_->mode_set = true;
  s_->mode = {width, height, bits};
  s_->lose_all();
  return DD_OK;
}

int32_t DisplayDevice::restore_display_mode() {
  if (!s_->mode_set) return DD_OK;
  if (SDL_Window* win = detail::sdl_window(s_->hwnd))
    detail::leave_full_screen(win, s_->windowed, window_style(s_->hwnd) == WindowStyle::Captioned);
  s_->mode_set = false;
  s_->lose_all();
  return DD_OK;
}

int32_t DisplayDevice::get_display_mode(DisplayMode& out) const {
  if (s_->mode_set) {
    out = s_->mode;
    return DD_OK;
  }
  out = {};
  // Without a mode the client size is reported (0 by 0 with no window) and the bits of the display
  // kind.
  if (s_->hwnd) get_client_size(s_->hwnd, out.width, out.height);
  out.bits = pixel_format_of_kind(s_->display_kind()).bits;
  return DD_OK;
}

int DisplayDevice::display_pel_kind() const { return s_->display_kind(); }

int32_t DisplayDevice::create_surface(const SurfaceDesc& desc, Surface** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  State& d = *s_;
  if (!d.alive) return DDERR_GENERIC;
  if (!d.coop) return DDERR_NOCOOPERATIVELEVELSET;
  // Checking focus first makes a device that has left the front lose its surfaces before new ones
  // join them.
  d.check_focus();
  if ((desc.caps & DDSCAPS_VIDEOMEMORY) && (desc.caps & DDSCAPS_SYSTEMMEMORY)) return DDERR_INVALIDCAPS;
  // Test-injected failures are spent before anything is allocated.
  if (d.fail_creates > 0) {
    --d.fail_creates;
    return d.fail_code;
  }
  auto st = std::make_unique<Surface::State>();
  st->dev = s_;
  const bool want_sys = desc.caps & DDSCAPS_SYSTEMMEMORY;
  const bool want_vid = desc.caps & DDSCAPS_VIDEOMEMORY;
  const bool nonlocal = desc.caps & DDSCAPS_NONLOCALVIDMEM;
  int backs = 0;

  if (desc.caps & DDSCAPS_PRIMARYSURFACE) {
    if (!d.hwnd || !is_window(d.hwnd)) return DDERR_NOHWND;
    if (d.primary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    // Flipping chains need exclusive mode and one to three back buffers.
    if ((desc.caps & DDSCAPS_FLIP) || desc.back_buffer_count > 0) {
      if (!d.exclusive()) return DDERR_NOEXCLUSIVEMODE;
      if (desc.back_buffer_count < 1 || desc.back_buffer_count > 3) return DDERR_INVALIDPARAMS;
      backs = desc.back_buffer_count;
    }
    st->primary = true;
    st->with_mode = d.mode_set;
    st->display_kind = true;
    st->kind = d.display_kind();
    st->bpp = pel_kind_bytes(st->kind);
    if (d.mode_set) {
      st->width = d.mode.width;
      st->height = d.mode.height;
    } else {
      get_client_size(d.hwnd, st->width, st->height);
      SDL_Surface* ws = window_surface(d.hwnd);
      // Window-direct only without back buffers and when the window's format equals the primary's
      // kind; such a primary gets no buffer of its own.
      st->window_direct = !backs && ws && detail::kind_of_sdl_format(ws->format->format) == st->kind;
    }
    st->pitch = align4(st->width * st->bpp);
    if (d.exclusive()) {
      // The full-screen front and its back buffers take video memory.
      const uint64_t bytes = static_cast<uint64_t>(st->pitch) * st->height * (1 + backs);
      if (!want_sys) {
        // Computed in 64 bits, so sizes above 32 bits are refused rather than wrapped.
        if (bytes > UINT32_MAX || !reserve(d, 1, static_cast<uint32_t>(bytes))) return DDERR_OUTOFVIDEOMEMORY;
        st->pool = 1;
        st->pool_bytes = static_cast<uint32_t>(bytes);
        st->reserved = true;
      }
    }
    st->caps = DDSCAPS_PRIMARYSURFACE | (backs ? DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_FRONTBUFFER : 0) |
               (want_sys ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM);
  } else {
    if (desc.width <= 0 || desc.height <= 0 || desc.width > kMaxSide || desc.height > kMaxSide)
      return DDERR_INVALIDPARAMS;
    // PEL_NONE asks for the display's kind.
    st->display_kind = desc.pel_kind == PEL_NONE;
    st->kind = st->display_kind ? d.display_kind() : desc.pel_kind;
    st->bpp = pel_kind_bytes(st->kind);
    if (!st->bpp) return DDERR_INVALIDPARAMS;
    st->width = desc.width;
    st->height = desc.height;
    st->pitch = align4(st->width * st->bpp);
    const uint32_t bytes = static_cast<uint32_t>(st->pitch) * static_cast<uint32_t>(st->height);
    if (want_vid) {
      const int pool = nonlocal ? 2 : 1;
      if (!reserve(d, pool, bytes)) return DDERR_OUTOFVIDEOMEMORY;
      st->pool = pool;
    } else if (!want_sys && reserve(d, 1, bytes)) {
      st->pool = 1;  // no memory asked for: video memory while there is room
    }
    if (st->pool) {
      st->pool_bytes = bytes;
      st->reserved = true;
    }
    st->caps = DDSCAPS_OFFSCREENPLAIN | (st->pool == 1   ? DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM
                                         : st->pool == 2 ? DDSCAPS_VIDEOMEMORY | DDSCAPS_NONLOCALVIDMEM
                                                         : DDSCAPS_SYSTEMMEMORY);
  }
  if (!st->window_direct) st->buf.assign(static_cast<size_t>(st->pitch) * st->height, 0);

  // The Surface owns its State, and the State points back to it through self; the device keeps
  // only a pointer.
  auto* surface = new Surface(std::move(st));
  Surface::State& s = surface->state();
  s.self = surface;
  d.surfaces.push_back(&s);
  if (s.primary) d.primary = &s;
  for (int i = 0; i < backs; ++i) {
    auto b = std::make_unique<Surface::State>();
    b->dev = s_;
    // Back buffers copy the front's memory caps but take no reservation of their own, since the
    // front reserved for the whole chain.
    b->caps = DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | (s.caps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM | DDSCAPS_SYSTEMMEMORY));
    b->width = s.width;
    b->height = s.height;
    b->kind = s.kind;
    b->bpp = s.bpp;
    b->pitch = s.pitch;
    b->display_kind = true;
    b->buf.assign(s.buf.size(), 0);
    b->front = &s;
    auto* bs = new Surface(std::move(b));
    bs->state().self = bs;
    d.surfaces.push_back(&bs->state());
    // The front surface's chain owns its back buffers.
    s.chain.emplace_back(bs);
  }
  *out = surface;
  return DD_OK;
}

int32_t DisplayDevice::get_caps(DeviceCaps& out) const {
  out.vid_mem_total = s_->local_total;
  // Free memory is clamped at zero should used exceed the total.
  out.vid_mem_free = s_->local_total - std::min(s_->local_used, s_->local_total);
  out.nonlocal_total = s_->nonlocal_total;
  out.nonlocal_free = s_->nonlocal_total - std::min(s_->nonlocal_used, s_->nonlocal_total);
  out.stretch = s_->stretch;
  out.color_key = true;
  out.flip = true;
  return DD_OK;
}

void DisplayDevice::present() { s_->present(); }
void DisplayDevice::set_auto_present(bool on) {
  s_->auto_present = on;
  // Turning auto-present on shows pending rectangles at once.
  if (on) s_->present();
}

void DisplayDevice::test_set_video_memory(uint32_t local_bytes, uint32_t nonlocal_bytes) {
  s_->local_total = local_bytes;
  s_->nonlocal_total = nonlocal_bytes;
}
void DisplayDevice::test_fail_creates(int count, int32_t code) {
  s_->fail_creates = count;
  s_->fail_code = code;
}
void DisplayDevice::test_set_stretch(bool supported) { s_->stretch = supported; }
void DisplayDevice::test_still_drawing(int count) { s_->still_drawing = count; }
void DisplayDevice::test_lose_all() { s_->lose_all(); }

bool test_read_window_pel(Hwnd hwnd, int x, int y, uint32_t& rgb) {
  SDL_Surface* ws = window_surface(hwnd);
  if (!ws || x < 0 || y < 0 || x >= ws->w || y >= ws->h) return false;
  const uint8_t* p = static_cast<const uint8_t*>(ws->pixels) + static_cast<size_t>(y) * ws->pitch +
                     static_cast<size_t>(x) * ws->format->BytesPerPixel;
  Uint8 r, g, b;
  SDL_GetRGB(detail::read_pel(p, ws->format->BytesPerPixel), ws->format, &r, &g, &b);
  // Packed as 0xRRGGBB.
  rgb = (static_cast<uint32_t>(r) << 16) | (g << 8) | b;
  return true;
}

void test_clear_window(Hwnd hwnd, uint32_t rgb) {
  if (SDL_Surface* ws = window_surface(hwnd)) {
    SDL_FillRect(ws, nullptr, SDL_MapRGB(ws->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    // The new generation makes the next present convert everything again and refill the margins.
    ++g_window_pels_changed;  // converted rows there are gone
  }
}

}  // namespace plat
