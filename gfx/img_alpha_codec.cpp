// The alpha-run codec: encoding 32-bit B, G, R, A pels into runs, alpha
// bytes and colours (straight or premultiplied, with optional unmatting),
// decoding them back, the opaque box and the change of colour kind.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/err.h"
#include "base/mem.h"
#include "gfx/img_alpha.h"

namespace {

struct Bgr {
  int b, g, r;
};

// Stores a colour in a colour kind. The fourth byte of kind 2 is 255 and
// bit 15 of kind 5 is clear.
void putColor(uint8_t* out, int kind, Bgr c) {
  switch (kind) {
    case pel_FMT_R8G8B8:
      out[0] = uint8_t(c.b), out[1] = uint8_t(c.g), out[2] = uint8_t(c.r);
      break;
    case pel_FMT_X8R8G8B8:
      out[0] = uint8_t(c.b), out[1] = uint8_t(c.g), out[2] = uint8_t(c.r), out[3] = 255;
      break;
    case pel_FMT_R5G6B5:
    case pel_FMT_X1R5G5B5: {
      const uint32_t v = kind == pel_FMT_R5G6B5 ? pelPack565(uint32_t(c.b), uint32_t(c.g), uint32_t(c.r))
                                                : pelPack555(uint32_t(c.b), uint32_t(c.g), uint32_t(c.r));
      out[0] = uint8_t(v), out[1] = uint8_t(v >> 8);
      break;
    }
    default:
      break;
  }
}

// A stored colour as 8-bit channels; 16-bit fields are widened by plain
// shifts (low bits 0).
Bgr getColor(const uint8_t* in, int kind) {
  switch (kind) {
    case pel_FMT_R8G8B8:
    case pel_FMT_X8R8G8B8:
      return {in[0], in[1], in[2]};
    case pel_FMT_R5G6B5: {
      const uint32_t v = uint32_t(in[0]) | uint32_t(in[1]) << 8;
      // A 16-bit field widens by a plain shift, so it never comes back as 255. For example, v =
      // 0xFFFF gives B 248, G 252, R 248, and a round trip through kinds 4 or 5 keeps only the
      // high bits.
      return {int((v & 31) << 3), int(((v >> 5) & 63) << 2), int(((v >> 11) & 31) << 3)};
    }
    case pel_FMT_X1R5G5B5: {
      const uint32_t v = uint32_t(in[0]) | uint32_t(in[1]) << 8;
      return {int((v & 31) << 3), int(((v >> 5) & 31) << 3), int(((v >> 10) & 31) << 3)};
    }
    default:
      return {0, 0, 0};
  }
}

// Unmatting can produce values below 0 or above 255, so each channel is held to a byte before it
// is stored.
int clampChannel(int v) { return std::clamp(v, 0, 255); }

// Copies a growing array into a new memAlloc block; null for no elements.
template <class T>
bool packArray(const std::vector<T>& from, T** to) {
  *to = nullptr;
  // An empty array gives a null block and success. For example, an image with no translucent pels
  // keeps alphas null and alphaCount 0.
  if (from.empty()) return true;
  *to = static_cast<T*>(memAlloc(from.size() * sizeof(T)));
  if (!*to) return false;
  std::memcpy(*to, from.data(), from.size() * sizeof(T));
  return true;
}

}  // namespace

int imgAlpha::Encode(const uint8_t* pels) {
  // A zero or negative width or height gives n = 0. Such an image encodes to no runs, no alphas
  // and no colours, and ComputeBounds sets the opaque box to {0, 0, 1, 1}.
  const int64_t n = width > 0 && height > 0 ? int64_t(width) * height : 0;
  if (n > 0 && !pels) {
    errDebugOnRetry(errReportCode(errCODE_NULL_POINTER));
    return errCODE_NULL_POINTER;
  }
  // Alpha 0 is tested first. The key then matches on B, G, R alone, so an opaque pel in the key
  // colour also becomes transparent.
  auto classOf = [&](const uint8_t* p) {
    if (p[3] == 0) return int(alphaRUN_TRANSPARENT);
    if (hasColorKey && p[0] == keyColor[0] && p[1] == keyColor[1] && p[2] == keyColor[2])
      return int(alphaRUN_TRANSPARENT);
    return p[3] == 255 ? int(alphaRUN_OPAQUE) : int(alphaRUN_TRANSLUCENT);
  };

  // The background of unmatting: the first transparent pel; black when
  // there is none.
  Bgr background = {0, 0, 0};
  // The search uses classOf, so a pel in the key colour can serve as the background even when its
  // alpha is not 0.
  if (unmatte) {
    for (int64_t i = 0; i < n; ++i) {
      const uint8_t* p = pels + i * 4;
      if (classOf(p) == alphaRUN_TRANSPARENT) {
        background = {p[0], p[1], p[2]};
        break;
      }
    }
  }

  const int colorBytes = alphaColorBytes(colorKind);
  std::vector<uint16_t> newRuns;
  std::vector<uint8_t> newAlphas, newColors;
  try {
    // Starting with the first pel's class means step 0 neither cuts nor pushes an empty run.
    int current = n > 0 ? classOf(pels) : alphaRUN_TRANSPARENT;
    int length = 0;
    auto addColor = [&](Bgr c) {
      if (!colorBytes) return;
      const size_t at = newColors.size();
      newColors.resize(at + size_t(colorBytes));
      putColor(newColors.data() + at, colorKind, c);
    };
    for (int64_t i = 0; i < n; ++i) {
      const uint8_t* p = pels + i * 4;
      const int cls = classOf(p);
      // A run is cut at 16383 pels even when the class stays the same. For example, 40000 opaque
      // pels give the runs 16383, 16383 and 7234. The largest word, 16383 << 2 | 2 = 65534, still
      // fits 16 bits.
      if (length == alphaRUN_MAX_LENGTH || cls != current) {
        newRuns.push_back(uint16_t(length << alphaRUN_SHIFT | current));
        current = cls;
        length = 0;
      }
      if (cls == alphaRUN_TRANSLUCENT) {
        const int a = p[3];
        Bgr c = {p[0], p[1], p[2]};
        if (unmatte) {
          // This inverts c = (f x a + bg x (255 - a)) / 255, and a is at least 1 in class 1. For
          // example, a = 128, c = 200 and bg = 255 give (51000 - 32385) / 128 = 145.
          c.b = clampChannel((c.b * 255 - background.b * (255 - a)) / a);
          c.g = clampChannel((c.g * 255 - background.g * (255 - a)) / a);
          c.r = clampChannel((c.r * 255 - background.r * (255 - a)) / a);
        }
        if (premultiplied) {
          // The >> 8 divides by 256. For example, channel 200 at a = 128 stores 100 and the alpha
          // byte 127. Stored alpha bytes stay in 1..254 because a is 1..254.
          c = {(c.b * a) >> 8, (c.g * a) >> 8, (c.r * a) >> 8};
          newAlphas.push_back(uint8_t(255 - a));
        } else {
          newAlphas.push_back(uint8_t(a));
        }
        addColor(c);
      } else if (cls == alphaRUN_OPAQUE) {
        addColor({p[0], p[1], p[2]});
      }
      ++length;
    }
    // After the loop the last run is still open; it is flushed only when at least one pel was
    // seen.
    if (length > 0) newRuns.push_back(uint16_t(length << alphaRUN_SHIFT | current));
  } catch (const std::bad_alloc&) {
    errDebugOnRetry(errReportCode(errCODE_NO_MEMORY));
    return errCODE_NO_MEMORY;
  }

  // Move the growing arrays into blocks of exactly their size.
  uint16_t* packedRuns = nullptr;
  uint8_t* packedAlphas = nullptr;
  uint8_t* packedColors = nullptr;
  if (!packArray(newRuns, &packedRuns) || !packArray(newAlphas, &packedAlphas) ||
      !packArray(newColors, &packedColors)) {
    memFree(packedRuns);
    memFree(packedAlphas);
    memFree(packedColors);
    return errCODE_NO_MEMORY;  // reported by the allocator
  }
  // The old arrays are released only once all three new blocks exist. FreeBuffer zeroes the
  // counts, and the counts are then set again from the vectors.
  FreeBuffer();
  runs = packedRuns;
  runCount = int(newRuns.size());
  alphas = packedAlphas;
  alphaCount = int(newAlphas.size());
  colors = packedColors;
  colorCount = colorBytes ? int(newColors.size() / size_t(colorBytes)) : 0;
  ComputeBounds();
  return 0;
}

void imgAlpha::ComputeBounds() {
  // maxX stays -1 when no run of class 1 or 2 exists. That value selects the default box below.
  int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = -1, maxY = -1;
  int64_t at = 0;
  // A width of 0 would divide by zero in the row arithmetic, so such an image keeps the default
  // box.
  if (width > 0) {
    for (int i = 0; i < runCount; ++i) {
      const int64_t length = runs[i] >> alphaRUN_SHIFT;
      const int cls = runs[i] & alphaRUN_CLASS_MASK;
      if (length > 0 && cls != alphaRUN_TRANSPARENT) {
        const int64_t last = at + length - 1;
        const int64_t y0 = at / width, y1 = last / width;
        // A run that crosses a row end widens the box to the full width. For example, width 10, at
        // = 8 and length 5 give last = 12, rows 0..1 and x 0..9.
        const int64_t x0 = y0 == y1 ? at % width : 0;
        const int64_t x1 = y0 == y1 ? last % width : width - 1;
        minX = std::min(minX, x0), maxX = std::max(maxX, x1);
        minY = std::min(minY, y0), maxY = std::max(maxY, y1);
      }
      at += length;
    }
  }
  if (maxX < 0) {
    // A fully transparent or empty image still gets a one-pel box at the origin.
    opaqueBox = {0, 0, 1, 1};
    return;
  }
  opaqueBox = {int(minX), int(minY), int(maxX - minX + 1), int(maxY - minY + 1)};
}

// Writes the decoded pels into a zeroed buffer of width x height pels. The
// walk never passes the pels, the alpha bytes or the colours: whatever the
// arrays do not cover stays zero.
void imgAlpha::DecodeInto(uint8_t* pels) const {
  const int64_t n = width > 0 && height > 0 ? int64_t(width) * height : 0;
  const int colorBytes = alphaColorBytes(colorKind);
  auto transparent = [&](uint8_t* p) {
    p[0] = keyColor[0], p[1] = keyColor[1], p[2] = keyColor[2], p[3] = 0;
  };
  int64_t at = 0, alphaAt = 0, colorAt = 0;
  for (int i = 0; i < runCount && at < n; ++i) {
    // Runs covering more than width x height pels are cut at n, so the walk never writes past the
    // buffer.
    const int64_t length = std::min<int64_t>(runs[i] >> alphaRUN_SHIFT, n - at);
    const int cls = runs[i] & alphaRUN_CLASS_MASK;
    uint8_t* p = pels + at * 4;
    if (cls == alphaRUN_TRANSLUCENT || cls == alphaRUN_OPAQUE) {
      // Before a run is written, the code checks that the colours and, for class 1, the alpha
      // bytes cover the whole run. When they fall short, decoding stops and the remaining pels
      // stay zero.
      if (colorAt + length > colorCount) return;
      if (cls == alphaRUN_TRANSLUCENT && alphaAt + length > alphaCount) return;
    }
    for (int64_t j = 0; j < length; ++j, p += 4) {
      if (cls == alphaRUN_TRANSLUCENT) {
        const Bgr c = getColor(colors + colorAt++ * colorBytes, colorKind);
        const int stored = alphas[alphaAt++];
        if (!premultiplied) {
          p[0] = uint8_t(c.b), p[1] = uint8_t(c.g), p[2] = uint8_t(c.r), p[3] = uint8_t(stored);
          continue;
        }
        // The stored byte of a premultiplied image is 255 - a, so a stored 255 means no coverage.
        const int a = 255 - stored;
        if (a == 0) {  // no coverage left: a transparent pel
          transparent(p);
          continue;
        }
        // This reverses the encoder's >> 8. For example, stored channel 100 at a = 128 gives (100
        // << 8) / 128 = 200. The min holds channels that were stored too large at 255.
        p[0] = uint8_t(std::min(255, (c.b << 8) / a));
        p[1] = uint8_t(std::min(255, (c.g << 8) / a));
        p[2] = uint8_t(std::min(255, (c.r << 8) / a));
        p[3] = uint8_t(a);
      } else if (cls == alphaRUN_OPAQUE) {
        const Bgr c = getColor(colors + colorAt++ * colorBytes, colorKind);
        p[0] = uint8_t(c.b), p[1] = uint8_t(c.g), p[2] = uint8_t(c.r), p[3] = 255;
      } else {
        // Transparent pels get the key colour's B, G, R with alpha 0, so a later Encode classes
        // them transparent again, both through alpha 0 and through the key.
        transparent(p);
      }
    }
    at += length;
  }
}

int imgAlpha::SetColorKind(const int* newKind) {
  if (!newKind || !alphaColorKindOk(*newKind)) {
    errDebugOnRetry(errReportCode(errCODE_BAD_ARGUMENT));
    return errCODE_BAD_ARGUMENT;
  }
  const int oldBytes = alphaColorBytes(colorKind), newBytes = alphaColorBytes(*newKind);
  // Conversion happens only when stored colours exist. Otherwise only the kind is recorded and
  // applies to the next Encode.
  if (*newKind != colorKind && colorCount > 0 && colors && oldBytes) {
    auto* converted = static_cast<uint8_t*>(memAlloc(size_t(colorCount) * size_t(newBytes)));
    // When the allocation fails, both the colours and colorKind stay as they were.
    if (!converted) return errCODE_NO_MEMORY;  // reported by the allocator
    for (int i = 0; i < colorCount; ++i)
      putColor(converted + size_t(i) * newBytes, *newKind, getColor(colors + size_t(i) * oldBytes, colorKind));
    // The old colour block is freed only after every colour has been converted through 8-bit
    // channels.
    memFree(colors);
    colors = converted;
  }
  colorKind = *newKind;
  return 0;
}
