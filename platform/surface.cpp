// Surfaces: lock, colour fill, blits with colour key and stretching, flip,
// loss and restore, and the text context hand-out.
#include <algorithm>
#include <cstring>

#include "platform/display_internal.h"

namespace plat {
namespace {
using State = Surface::State;

// Common start of every operation that touches the pels.
int32_t begin_op(State& s) {
  if (!s.dev->alive) return DDERR_SURFACELOST;
  s.dev->check_focus();
  if (s.dev->still_drawing > 0) {
    --s.dev->still_drawing;
    return DDERR_WASSTILLDRAWING;
  }
  if (s.lost) return DDERR_SURFACELOST;
  return DD_OK;
}

bool busy(const State& s) { return s.locked || s.dc != nullptr; }

// A windowed primary is addressed in screen coordinates.
Point origin_of(const State& s) {
  Point p{0, 0};
  if (s.primary && !s.dev->mode_set) client_to_screen(s.dev->hwnd, p);
  return p;
}

Rect clip(const Rect& r, int w, int h) {
  return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, w), std::min(r.bottom, h)};
}

// Whether n bytes at a and b differ; when they do, the offsets of the
// first and the last byte that differs. Most rows are equal: the library's
// memcmp tells that fastest (a single vector scan for both was slower), and
// only a row that differs is walked again for its ends.
bool differ(const uint8_t* a, const uint8_t* b, size_t n, size_t& first, size_t& last) {
  if (n == 0 || std::memcmp(a, b, n) == 0) return false;
  const auto word = [](const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  };
  size_t i = 0;
  while (i + 8 <= n && word(a + i) == word(b + i)) i += 8;
  while (a[i] == b[i]) ++i;
  size_t j = n;
  while (j >= i + 8 && word(a + j - 8) == word(b + j - 8)) j -= 8;
  while (a[j - 1] == b[j - 1]) --j;
  first = i;
  last = j - 1;
  return true;
}

// A short row (a multiple of 16 bytes) copied inline, 16 bytes a step.
void copy_short_row(uint8_t* to, const uint8_t* from, size_t bytes) {
  for (size_t i = 0; i < bytes; i += 16) std::memcpy(to + i, from + i, 16);
}

// rows_marked: the primary's changed columns are marked already.
void changed(State& s, const Rect& r, bool rows_marked = false) {
  if (s.primary) s.dev->mark_primary(r, rows_marked);
}
}  // namespace

Surface::Surface(std::unique_ptr<State> s) : s_(std::move(s)) {}

Surface::~Surface() {
  State& s = *s_;
  auto& v = s.dev->surfaces;
  v.erase(std::remove(v.begin(), v.end(), &s), v.end());
  if (s.dev->primary == &s) {
    s.dev->primary = nullptr;
    s.dev->dirty.clear();
  }
  detail::release_memory(s);
}

void Surface::release() {
  if (s_->front) return;  // belongs to its flip chain
  delete this;
}

bool Surface::locked() const { return s_->locked; }
bool Surface::is_primary() const { return s_->primary; }

int32_t Surface::lock(LockedPels& out) {
  out = {};
  State& s = *s_;
  if (int32_t r = begin_op(s); r != DD_OK) return r;
  if (busy(s)) return DDERR_SURFACEBUSY;
  PelView v;
  if (!s.view(v)) return DDERR_SURFACELOST;
  s.locked = true;
  out = {v.bits, v.pitch, v.width, v.height, v.kind};
  return DD_OK;
}

int32_t Surface::unlock() {
  State& s = *s_;
  if (!s.locked) return DDERR_NOTLOCKED;
  s.locked = false;
  if (s.primary && !s.lost) changed(s, {0, 0, s.width, s.height});
  return DD_OK;
}

int32_t Surface::color_fill(const Rect* dst, uint32_t pel) {
  State& s = *s_;
  if (int32_t r = begin_op(s); r != DD_OK) return r;
  if (busy(s)) return DDERR_SURFACEBUSY;
  PelView v;
  if (!s.view(v)) return DDERR_SURFACELOST;
  Rect d{0, 0, v.width, v.height};
  if (dst) {
    if (dst->empty()) return DDERR_INVALIDRECT;
    const Point o = origin_of(s);
    d = clip({dst->left - o.x, dst->top - o.y, dst->right - o.x, dst->bottom - o.y}, v.width, v.height);
    if (d.empty()) return DD_OK;
  }
  const uint16_t pel16 = static_cast<uint16_t>(pel);
  for (int y = d.top; y < d.bottom; ++y) {
    uint8_t* row = v.bits + static_cast<size_t>(y) * v.pitch + static_cast<size_t>(d.left) * v.bpp;
    if (v.bpp == 4) {
      for (int x = 0; x < d.width(); ++x) std::memcpy(row + x * 4, &pel, 4);
    } else if (v.bpp == 2) {
      for (int x = 0; x < d.width(); ++x) std::memcpy(row + x * 2, &pel16, 2);
    } else {
      for (int x = 0; x < d.width(); ++x) detail::write_pel(row + x * v.bpp, v.bpp, pel);
    }
  }
  changed(s, d);
  return DD_OK;
}

int32_t Surface::blt(const Rect* dst, Surface* src, const Rect* src_rect, unsigned flags) {
  State& s = *s_;
  if (!src) return DDERR_INVALIDPARAMS;
  State& o = *src->s_;
  if (int32_t r = begin_op(s); r != DD_OK) return r;
  if (o.lost || !o.dev->alive) return DDERR_SURFACELOST;
  if (busy(s) || busy(o)) return DDERR_SURFACEBUSY;
  if (o.kind != s.kind) return E_NOTIMPL;
  const bool keyed = flags & DDBLT_KEYSRC;
  if (keyed && !o.has_key) return DDERR_NOCOLORKEY;
  PelView tv, sv;
  if (!s.view(tv) || !o.view(sv)) return DDERR_SURFACELOST;

  const Rect sr = src_rect ? *src_rect : Rect{0, 0, sv.width, sv.height};
  if (sr.empty() || sr.left < 0 || sr.top < 0 || sr.right > sv.width || sr.bottom > sv.height)
    return DDERR_INVALIDRECT;
  Rect dr{0, 0, tv.width, tv.height};
  if (dst) {
    if (dst->empty()) return DDERR_INVALIDRECT;
    const Point org = origin_of(s);
    dr = {dst->left - org.x, dst->top - org.y, dst->right - org.x, dst->bottom - org.y};
  }
  const bool stretch = dr.width() != sr.width() || dr.height() != sr.height();
  if (stretch && !s.dev->stretch) return DDERR_NOSTRETCHHW;
  const Rect cl = clip(dr, tv.width, tv.height);
  if (cl.empty()) return DD_OK;

  // A blit within one surface reads from a copy of the source rectangle.
  std::vector<uint8_t> copy;
  const uint8_t* sbits = sv.bits;
  int spitch = sv.pitch;
  int sx0 = sr.left, sy0 = sr.top;
  if (&o == &s) {
    spitch = sr.width() * sv.bpp;
    copy.resize(static_cast<size_t>(spitch) * sr.height());
    for (int y = 0; y < sr.height(); ++y)
      std::memcpy(copy.data() + static_cast<size_t>(y) * spitch,
                  sv.bits + static_cast<size_t>(sr.top + y) * sv.pitch + static_cast<size_t>(sr.left) * sv.bpp,
                  static_cast<size_t>(spitch));
    sbits = copy.data();
    sx0 = sy0 = 0;
  }
  const int bpp = tv.bpp;
  if (!stretch && !keyed) {  // a plain copy: one run of bytes a row
    const size_t bytes = static_cast<size_t>(cl.width()) * bpp;
    const uint8_t* srow = sbits + static_cast<size_t>(sy0 + (cl.top - dr.top)) * spitch +
                          static_cast<size_t>(sx0 + (cl.left - dr.left)) * bpp;
    uint8_t* trow = tv.bits + static_cast<size_t>(cl.top) * tv.pitch + static_cast<size_t>(cl.left) * bpp;
    const bool short_rows = bytes % 16 == 0 && bytes <= 256;
    // Onto the window's own pels, short rows (cells) are written whatever
    // they hold: comparing first costs more than the copy.
    if (!s.primary || (s.window_direct && short_rows)) {
      if (short_rows) {
        for (int y = cl.top; y < cl.bottom; ++y, srow += spitch, trow += tv.pitch) copy_short_row(trow, srow, bytes);
      } else {
        for (int y = cl.top; y < cl.bottom; ++y, srow += spitch, trow += tv.pitch) std::memcpy(trow, srow, bytes);
      }
      changed(s, cl);
      return DD_OK;
    }
    // Onto a primary converted at present, a short row that changed is
    // taken whole, and its rows are converted again.
    if (short_rows) {
      int top = cl.bottom, bottom = cl.top;
      for (int y = cl.top; y < cl.bottom; ++y, srow += spitch, trow += tv.pitch) {
        if (std::memcmp(trow, srow, bytes) == 0) continue;
        copy_short_row(trow, srow, bytes);
        top = std::min(top, y);
        bottom = y + 1;
      }
      if (top < bottom) s.dev->mark_stale(top, bottom, cl.left, cl.right);
      changed(s, cl, true);
      return DD_OK;
    }
    // Long rows onto a primary: only the pels that differ are written (the
    // window's memory mostly holds the same frame again), and a converted
    // primary converts again only those. The whole rectangle is shown.
    for (int y = cl.top; y < cl.bottom; ++y, srow += spitch, trow += tv.pitch) {
      size_t first = 0, last = 0;
      if (!differ(trow, srow, bytes, first, last)) continue;
      const size_t p0 = first / size_t(bpp), p1 = last / size_t(bpp) + 1;
      std::memcpy(trow + p0 * bpp, srow + p0 * bpp, (p1 - p0) * bpp);
      if (!s.window_direct) s.dev->mark_stale(y, y + 1, cl.left + int(p0), cl.left + int(p1));
    }
    changed(s, cl, true);
    return DD_OK;
  }
  const uint32_t mask = detail::key_mask_of_kind(o.kind);
  const uint32_t lo = o.key_lo & mask, hi = o.key_hi & mask;
  for (int y = cl.top; y < cl.bottom; ++y) {
    const int sy = stretch ? sy0 + static_cast<int>(static_cast<int64_t>(y - dr.top) * sr.height() / dr.height())
                           : sy0 + (y - dr.top);
    uint8_t* trow = tv.bits + static_cast<size_t>(y) * tv.pitch;
    const uint8_t* srow = sbits + static_cast<size_t>(sy) * spitch;
    for (int x = cl.left; x < cl.right; ++x) {
      const int sx = stretch ? sx0 + static_cast<int>(static_cast<int64_t>(x - dr.left) * sr.width() / dr.width())
                             : sx0 + (x - dr.left);
      const uint8_t* sp = srow + static_cast<size_t>(sx) * bpp;
      if (keyed) {
        const uint32_t pel = detail::read_pel(sp, bpp) & mask;
        if (pel >= lo && pel <= hi) continue;
      }
      std::memcpy(trow + static_cast<size_t>(x) * bpp, sp, static_cast<size_t>(bpp));
    }
  }
  changed(s, cl);
  return DD_OK;
}

int32_t Surface::set_color_key(uint32_t low, uint32_t high) {
  State& s = *s_;
  if (!s.dev->alive) return DDERR_SURFACELOST;
  if (s.lost) return DDERR_SURFACELOST;
  if (high < low) return DDERR_INVALIDPARAMS;
  s.has_key = true;
  s.key_lo = low;
  s.key_hi = high;
  return DD_OK;
}

int32_t Surface::clear_color_key() {
  s_->has_key = false;
  return DD_OK;
}

bool Surface::color_key(uint32_t& low, uint32_t& high) const {
  if (!s_->has_key) return false;
  low = s_->key_lo;
  high = s_->key_hi;
  return true;
}

int32_t Surface::flip() {
  State& s = *s_;
  if (!s.primary || s.chain.empty()) return DDERR_NOTFLIPPABLE;
  if (int32_t r = begin_op(s); r != DD_OK) return r;
  if (busy(s)) return DDERR_SURFACEBUSY;
  for (auto& b : s.chain)
    if (busy(b->state())) return DDERR_SURFACEBUSY;
  // The first back buffer's pels become the front; the old front goes last.
  std::vector<uint8_t> old_front = std::move(s.buf);
  s.buf = std::move(s.chain.front()->state().buf);
  for (size_t i = 0; i + 1 < s.chain.size(); ++i) s.chain[i]->state().buf = std::move(s.chain[i + 1]->state().buf);
  s.chain.back()->state().buf = std::move(old_front);
  changed(s, {0, 0, s.width, s.height});
  return DD_OK;
}

int32_t Surface::attached_surface(Surface** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (s_->chain.empty()) return DDERR_INVALIDPARAMS;
  if (s_->lost) return DDERR_SURFACELOST;
  *out = s_->chain.front().get();
  return DD_OK;
}

int32_t Surface::is_lost() const {
  if (!s_->dev->alive) return DDERR_SURFACELOST;
  s_->dev->check_focus();
  return s_->lost ? DDERR_SURFACELOST : DD_OK;
}

int32_t Surface::restore() {
  State& s = *s_;
  DisplayDevice::State& d = *s.dev;
  if (!d.alive) return DDERR_WRONGMODE;
  d.check_focus();
  if (!s.lost) return DD_OK;
  if (s.front) return DDERR_IMPLICITLYCREATED;
  if (d.exclusive() && d.hwnd && !is_active(d.hwnd)) return DDERR_WRONGMODE;
  if (s.display_kind && s.kind != d.display_kind()) return DDERR_WRONGMODE;
  if (s.primary) {
    // A primary fits only the display set-up it was made for.
    if (!is_window(d.hwnd) || s.with_mode != d.mode_set) return DDERR_WRONGMODE;
    if (d.mode_set && (s.width != d.mode.width || s.height != d.mode.height)) return DDERR_WRONGMODE;
  }
  if (!detail::reserve_memory(s)) return DDERR_OUTOFVIDEOMEMORY;
  s.lost = false;
  for (auto& b : s.chain) b->state().lost = false;
  return DD_OK;
}

int32_t Surface::get_desc(SurfaceDesc& out) const {
  const State& s = *s_;
  out.caps = s.caps;
  out.width = s.width;
  out.height = s.height;
  out.back_buffer_count = static_cast<int>(s.chain.size());
  out.pel_kind = s.kind;
  out.pitch = s.pitch;
  if (s.window_direct) {
    PelView v;
    if (s_->view(v)) {
      out.width = v.width;
      out.height = v.height;
      out.pitch = v.pitch;
    }
  }
  return DD_OK;
}

int32_t Surface::get_pixel_format(PixelFormat& out) const {
  out = pixel_format_of_kind(s_->kind);
  return DD_OK;
}

int32_t Surface::get_dc(TextDC** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  State& s = *s_;
  if (int32_t r = begin_op(s); r != DD_OK) return r;
  if (s.dc) return DDERR_DCALREADYCREATED;
  if (s.locked) return DDERR_SURFACEBUSY;
  s.dc = std::make_unique<TextDC>();
  s.dc->surface = &s;
  *out = s.dc.get();
  return DD_OK;
}

int32_t Surface::release_dc(TextDC* dc) {
  State& s = *s_;
  if (!dc || dc != s.dc.get()) return DDERR_INVALIDPARAMS;
  const bool touched = dc->touched;
  const Rect r = dc->changed;
  s.dc.reset();
  if (touched && !s.lost) changed(s, r);
  return DD_OK;
}

void Surface::test_force_lost() {
  s_->lost = true;
  detail::release_memory(*s_);
  for (auto& b : s_->chain) b->state().lost = true;
}

}  // namespace plat
