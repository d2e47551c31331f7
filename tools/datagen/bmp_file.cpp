// 24-bit BMP writer and reader.
#include "tools/datagen/image_files.h"

namespace datagen {

Bytes encodeBmp(const Picture24& p) {
  // Row stride rounded up to a multiple of four bytes. For w = 5 this is (120 + 31) / 32 * 4 = 16,
  // so each row is 15 pixel bytes and one padding byte.
  const uint32_t row = (static_cast<uint32_t>(p.w) * 24 + 31) / 32 * 4;
  const uint32_t image = row * p.h;
  ByteWriter w;
  w.text("BM");
  // The file size counts the 14-byte file header and the 40-byte info header, which together make
  // the 54-byte offset to the pixels.
  w.le32(54 + image);
  w.le32(0);
  w.le32(54);
  w.le32(40);
  w.le32(p.w);
  w.le32(p.h);
  w.le16(1);
  w.le16(24);
  w.le32(0);      // no compression
  w.le32(image);
  w.le32(2835);   // 72 dpi
  w.le32(2835);
  w.le32(0);      // no palette
  w.le32(0);
  // Rows are written bottom-up, last picture row first, as a positive height in the header
  // requires.
  for (int y = p.h - 1; y >= 0; --y) {
    const uint8_t* src = &p.bgr[static_cast<size_t>(y) * p.w * 3];
    w.data().insert(w.data().end(), src, src + static_cast<size_t>(p.w) * 3);
    w.zeros(row - static_cast<uint32_t>(p.w) * 3);
  }
  return w.take();
}

std::optional<Picture24> decodeBmp(const Bytes& f) {
  // Header reads past the end give 0, so a short or foreign file fails these checks instead of
  // faulting.
  if (f.size() < 54 || readTag(f, 0, 2) != "BM" || readLe32(f, 14) != 40) return std::nullopt;
  const int w = static_cast<int>(readLe32(f, 18));
  const int h = static_cast<int>(readLe32(f, 22));
  if (readLe16(f, 28) != 24 || readLe32(f, 30) != 0 || w <= 0 || h <= 0 || w > 8192 || h > 8192)
    return std::nullopt;
  const size_t row = (static_cast<size_t>(w) * 24 + 31) / 32 * 4;
  // The pixel offset comes from the header rather than being assumed to be 54.
  const size_t offset = readLe32(f, 10);
  if (offset + row * h > f.size()) return std::nullopt;
  Picture24 p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  for (int y = 0; y < h; ++y) {
    // Picture row y comes from file row h - 1 - y, which undoes the bottom-up order. The padding
    // at the end of each file row is skipped.
    const uint8_t* src = &f[offset + row * (h - 1 - y)];
    std::copy(src, src + static_cast<size_t>(w) * 3, &p.bgr[static_cast<size_t>(y) * w * 3]);
  }
  return p;
}

}  // namespace datagen
