// The pel-format record: palette ownership, conversions between pels and
// 32-bit colours B, G, R, A, and the stream form.
#include <utility>

#include "base/err.h"
#include "base/rwbuf.h"
#include "gfx/pelfmt.h"

namespace {

// Palette kinds of the stream form.
enum { palKIND_NONE = 0, palKIND_OWNED = 1, palKIND_BORROWED = 2 };

// Packs four channels into one 32-bit colour, B in the low byte and A in the high one: bgra(1, 2,
// 3, 4) is 0x04030201.
uint32_t bgra(uint32_t b, uint32_t g, uint32_t r, uint32_t a) { return b | g << 8 | r << 16 | a << 24; }

}  // namespace

imgPelFmt::imgPelFmt(const imgPelFmt& other) : kind(other.kind) {
  // Any source palette, owned or borrowed, becomes an owned copy in the new record.
  if (other.palette) SetPalette(*other.palette);
}

void imgPelFmt::Clear() {
  // A borrowed palette is only forgotten, never deleted.
  if (ownsPalette) delete palette;
  palette = nullptr;
  ownsPalette = 0;
}

void imgPelFmt::Init(int newKind, palCTy* newPalette) {
  kind = newKind;
  // When the record already owns this very palette only the kind changes; any other palette, or
  // null, is taken borrowed after the old one is released.
  if (newPalette == palette && ownsPalette) return;  // keeps its own palette
  Clear();
  kind = newKind;
  palette = newPalette;
  ownsPalette = 0;
}

void imgPelFmt::Assign(const imgPelFmt& other) {
  if (&other == this) return;
  // The copy is made in full before anything of this record changes, and the old contents move
  // into `copy`.
  imgPelFmt copy(other);
  Swap(copy);
}

void imgPelFmt::SetPalette(const palCTy& source) {
  if (&source == palette) {  // a palette given to itself: take ownership of a copy
    if (ownsPalette) return;
    // The copy is taken before the pointer is replaced, so a borrowed source stays with its owner.
    palette = new palCTy(source);
    ownsPalette = 1;
    return;
  }
  // A borrowed palette is left to its owner and replaced by a new owned one; an owned one is
  // reused and overwritten with the source's entries.
  if (!palette || !ownsPalette) {
    palette = new palCTy;
    ownsPalette = 1;
  }
  palette->Assign(source);
}

void imgPelFmt::Swap(imgPelFmt& other) {
  std::swap(kind, other.kind);
  std::swap(palette, other.palette);
  std::swap(ownsPalette, other.ownsPalette);
}

uint32_t imgPelFmt::ColorToPel(uint32_t value, int srcKind) const {
  // Only X8R8G8B8 sources are converted; any other source kind comes back unchanged.
  if (srcKind != pel_FMT_X8R8G8B8) return value;
  const uint32_t b = value & 0xFF, g = (value >> 8) & 0xFF, r = (value >> 16) & 0xFF;
  switch (kind) {
    case pel_FMT_R8G8B8:
      return value & 0xFFFFFF;
    case pel_FMT_R5G6B5:
      // Channels are taken from the low bytes upward as B, G, R.
      return pelPack565(b, g, r);
    case pel_FMT_X1R5G5B5:
    case pel_FMT_A1R5G5B5:
      return pelPack555(b, g, r);
    case pel_FMT_P8:
      if (palette) {
        const uint8_t colour[3] = {uint8_t(b), uint8_t(g), uint8_t(r)};
        // The nearest palette entry's index becomes the pel; without a palette the colour passes
        // through.
        return uint32_t(palette->FindNearest(colour)) & 0xFF;
      }
      return value;
    default:  // 2, 3 and the kinds without conversion
      return value;
  }
}

uint32_t imgPelFmt::PelToColor(uint32_t pel, int dstKind) const {
  // With a palette the pel is an index: an index past the stored entries reads as a zeroed entry,
  // and R8G8B8 results carry alpha 0.
  if (palette) {
    const uint8_t* e = palette->Entry(pel);
    switch (dstKind) {
      case pel_FMT_R8G8B8:
        return bgra(e[0], e[1], e[2], 0);
      case pel_FMT_X8R8G8B8:
      case pel_FMT_A8R8G8B8:
        return bgra(e[0], e[1], e[2], e[3]);
      case pel_FMT_R5G6B5:
        return pelPack565(e[0], e[1], e[2]);
      case pel_FMT_X1R5G5B5:
      case pel_FMT_A1R5G5B5:
        return pelPack555(e[0], e[1], e[2]);
      default:
        return pel;
    }
  }
  // Without a palette only conversions to X8R8G8B8 are done; the converted kinds get alpha 255.
  if (dstKind != pel_FMT_X8R8G8B8) return pel;
  switch (kind) {
    case pel_FMT_R8G8B8:
      return (pel & 0xFFFFFF) | 0xFF000000u;
    case pel_FMT_R5G6B5:
      // Each channel is widened by a left shift: pel 0xF800 gives R 31 << 3 = 248 with G and B 0,
      // so 0xFFF80000.
      return bgra((pel & 0x1F) << 3, ((pel >> 5) & 0x3F) << 2, ((pel >> 11) & 0x1F) << 3, 255);
    case pel_FMT_X1R5G5B5:
    case pel_FMT_A1R5G5B5:
      return bgra((pel & 0x1F) << 3, ((pel >> 5) & 0x1F) << 3, ((pel >> 10) & 0x1F) << 3, 255);
    default:  // 2, 3 and the kinds without conversion
      return pel;
  }
}

uint8_t* imgPelFmt::BuildTbl(int targetKind) {
  // Without a palette there is no table to build; this is reported and null returned.
  if (!palette) {
    errDebugOnRetry(errReportCode(errCODE_NULL_POINTER));
    return nullptr;
  }
  return palette->BuildTbl(targetKind);
}

int imgPelFmt::Write(RwBuffer* buf) const {
  if (int rc = bufWriteInt(buf, kind)) return rc;
  // Kind 2 marks a borrowed palette: its entries are not written, so reading the form back gives
  // no palette.
  const int palKind = !palette ? palKIND_NONE : ownsPalette ? palKIND_OWNED : palKIND_BORROWED;
  if (int rc = bufWriteInt(buf, palKind)) return rc;
  return palKind == palKIND_OWNED ? palette->Write(buf) : 0;
}

int imgPelFmt::Read(RwBuffer* buf) {
  const int start = buf ? buf->position : 0;
  auto fail = [&](int code) {
    if (buf) bufSeek(buf, start);
    return code;
  };
  uint8_t words[8];
  // Both words are read before either is checked, and every failure puts the position back at the
  // format's start.
  if (int rc = bufRead(buf, words, sizeof words)) return fail(rc);
  auto word = [&](int i) {
    return int32_t(uint32_t(words[i]) | uint32_t(words[i + 1]) << 8 | uint32_t(words[i + 2]) << 16 |
                   uint32_t(words[i + 3]) << 24);
  };
  const int32_t newKind = word(0), palKind = word(4);
  // The palette kind is checked before the pel kind, so a form bad in both reports the palette
  // kind.
  if (palKind != palKIND_NONE && palKind != palKIND_OWNED && palKind != palKIND_BORROWED) {
    errDebugOnRetry(errReport(errLEVEL_ERROR, "Unknow palette kind: %d", palKind));
    return fail(errCODE_TEXT);
  }
  if (newKind < 0 || newKind >= pel_FMT_COUNT) {
    errDebugOnRetry(errReportCode(errCODE_DATA));
    return fail(errCODE_DATA);
  }
  imgPelFmt fresh;
  fresh.kind = newKind;
  if (palKind == palKIND_OWNED) {
    // The palette is read into a local record first, so a failed read allocates nothing and leaves
    // this format as it was.
    palCTy read;
    if (int rc = read.Read(buf)) return fail(rc);
    fresh.palette = new palCTy;
    fresh.palette->Swap(read);
    fresh.ownsPalette = 1;
  }
  // A palette that was not stored leaves the record without one until the
  // image is given a palette.
  Swap(fresh);
  return 0;
}
