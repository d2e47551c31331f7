// TgaDecoder: reads a TGA header field by field (little-endian), the colour
// map of 8-bit pictures and every pixel, plain or run-length coded, into a
// bottom-up pixel store, then copies or converts rectangles of it.
#include "img/tga_decoder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "img/palette.h"
#include "orvik/exception.h"
#include "orvik/stream.h"

namespace orvik::g {
namespace {

constexpr std::size_t header_size = 18;

std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8); }

[[noreturn]] void throw_truncated() { ORVIK_THROW(Exception("Truncated TGA File")); }

// Reads exactly n bytes. A stream that is not good first gets the fail bit
// (and bad without a buffer) and reads nothing; a failure that the stream's
// mask covers throws io::Failure, any other short read "Truncated TGA File".
void read_exact(io::IStream& stream, void* data, std::size_t n) {
  auto* out = static_cast<char*>(data);
  while (n > 0) {
    const int chunk = static_cast<int>(std::min<std::size_t>(n, std::size_t(1) << 30));
    if (!stream.good() || !stream.buffer) {
      stream.fail_with_(io::Stream::failbit);
      throw_truncated();
    }
    if (stream.read(out, chunk) != chunk) throw_truncated();
    out += chunk;
    n -= std::size_t(chunk);
  }
}

// Reads and drops n bytes.
void skip(io::IStream& stream, std::size_t n) {
  char scratch[1024];
  while (n > 0) {
    const std::size_t chunk = std::min(n, sizeof scratch);
    read_exact(stream, scratch, chunk);
    n -= chunk;
  }
}

// Bytes of one colour map entry of entry_bits bits as read from the file:
// 15 and 16 bits are 5-5-5 words, 32 bits B, G, R and a byte that is not
// used; every other size is taken as three bytes B, G, R.
std::uint32_t map_entry_bytes(std::uint32_t entry_bits) {
  return entry_bits == 15 || entry_bits == 16 ? 2 : entry_bits == 32 ? 4 : 3;
}

}  // namespace

TgaDecoder::~TgaDecoder() = default;

void TgaDecoder::do_open(io::IStream& stream) {
  do_close();
  format = PelFmt();

  std::uint8_t h[header_size] = {};
  read_exact(stream, h, header_size);
  const std::uint32_t id_length = h[0];
  const std::uint32_t map_type = h[1];
  const std::uint32_t image_type = h[2];
  const std::uint32_t map_length = le16(h + 5);
  const std::uint32_t map_entry_bits = h[7];
  const std::int32_t w = static_cast<std::int32_t>(le16(h + 12));
  const std::int32_t ht = static_cast<std::int32_t>(le16(h + 14));
  const std::uint32_t depth = h[16];

  skip(stream, id_length);

  if (image_type != 1 && image_type != 2 && image_type != 3 && image_type != 9 && image_type != 10)
    ORVIK_THROW(Exception("Unknown TGA Image Type"));
  if (depth != 8 && depth != 16 && depth != 24 && depth != 32) ORVIK_THROW(Exception("Unsupported TGA Pixel Depth"));
  const std::int32_t bpp = static_cast<std::int32_t>(depth / 8);
  if (!decode_size_ok(w, ht, std::max(bpp, 3))) ORVIK_THROW(Exception("TGA Image Too Large"));

  if (depth == 8) {
    read_colour_map(stream, map_length, map_entry_bits);
  } else {
    format = PelFmt(depth == 32 ? fmt_rgba8888 : fmt_rgb888);
    // A colour map in front of true-colour pixels is not pixel data.
    if (map_type == 1) skip(stream, std::size_t(map_length) * ((map_entry_bits + 7) / 8));
  }

  const std::size_t row_bytes = std::size_t(w) * std::size_t(bpp);
  const std::size_t total = row_bytes * std::size_t(ht);
  std::unique_ptr<std::uint8_t[]> store(new std::uint8_t[total ? total : 1]);
  pixels = std::move(store);
  bytes_per_pixel = bpp;
  stride = static_cast<std::int32_t>(row_bytes);
  width = w;
  height = ht;

  try {
    if (image_type >= 9)
      read_rle(stream, total);
    else
      read_exact(stream, pixels.get(), total);
    if (depth == 16) expand_16_to_24();
  } catch (...) {
    do_close();
    throw;
  }
}

void TgaDecoder::read_colour_map(io::IStream& stream, std::uint32_t length, std::uint32_t entry_bits) {
  // 256 records B, G, R, 255: every index of an 8-bit pixel has an opaque
  // entry, whatever the file's entries hold besides their colour.
  std::uint8_t records[256 * 4];
  if (length == 0) {
    for (std::uint32_t i = 0; i < 256; ++i) {
      records[4 * i] = records[4 * i + 1] = records[4 * i + 2] = static_cast<std::uint8_t>(i);
      records[4 * i + 3] = 255;
    }
  } else {
    for (std::uint32_t i = 0; i < 256; ++i) {
      records[4 * i] = records[4 * i + 1] = records[4 * i + 2] = 0;
      records[4 * i + 3] = 255;
    }
    const std::uint32_t entry_bytes = map_entry_bytes(entry_bits);
    std::vector<std::uint8_t> map(std::size_t(length) * entry_bytes);
    read_exact(stream, map.data(), map.size());
    const std::uint32_t kept = std::min<std::uint32_t>(length, 256);
    for (std::uint32_t i = 0; i < kept; ++i) {
      const std::uint8_t* e = map.data() + std::size_t(i) * entry_bytes;
      std::uint8_t* r = records + 4 * i;
      if (entry_bytes == 2) {
        const std::uint32_t v = le16(e);
        r[0] = static_cast<std::uint8_t>((v & 31) << 3);
        r[1] = static_cast<std::uint8_t>(((v >> 5) & 31) << 3);
        r[2] = static_cast<std::uint8_t>(((v >> 10) & 31) << 3);
      } else {
        r[0] = e[0];
        r[1] = e[1];
        r[2] = e[2];
      }
    }
  }
  Palette palette;
  palette.set_entries(records, 256);
  format = PelFmt(fmt_pel8, &palette);  // the copy owns its palette
}

void TgaDecoder::read_rle(io::IStream& stream, std::size_t total) {
  const std::size_t bpp = std::size_t(bytes_per_pixel);
  std::uint8_t* out = pixels.get();
  std::size_t position = 0;
  // Each read takes a packet's pixels and, while pixels remain to be
  // filled, the header of the packet that must follow: one read a packet.
  // The end is tested between packets only: the pixels of a last packet
  // that would fall past the store are read and dropped.
  std::uint8_t packet = 0;
  if (total > 0) read_exact(stream, &packet, 1);
  while (position < total) {
    const std::size_t count = std::size_t(packet & 0x7F) + 1;
    const std::size_t bytes = count * bpp;
    const std::size_t kept = std::min(bytes, total - position);
    const std::size_t more = position + bytes < total ? 1 : 0;
    std::uint8_t* p = out + position;
    if (packet & 0x80) {
      std::uint8_t pixel[5];
      read_exact(stream, pixel, bpp + more);
      if (bpp == 1) {
        std::memset(p, pixel[0], kept);
      } else {
        // One pixel, then the filled part copied onto the rest, doubling.
        std::memcpy(p, pixel, bpp);
        for (std::size_t filled = bpp; filled < kept;) {
          const std::size_t n = std::min(filled, kept - filled);
          std::memcpy(p + filled, p, n);
          filled += n;
        }
      }
      if (more) packet = pixel[bpp];
    } else {
      // The next header lands on the next packet's first byte, inside the store.
      read_exact(stream, p, kept + more);
      if (more) packet = p[bytes];
      skip(stream, bytes - kept);
    }
    position += kept;
  }
}

void TgaDecoder::expand_16_to_24() {
  const std::size_t count = std::size_t(width) * std::size_t(height);
  std::unique_ptr<std::uint8_t[]> wide(new std::uint8_t[count ? count * 3 : 1]);
  const std::uint8_t* in = pixels.get();
  std::uint8_t* out = wide.get();
  for (std::size_t i = 0; i < count; ++i, in += 2, out += 3) {
    const std::uint32_t v = le16(in);
    out[0] = static_cast<std::uint8_t>((v & 31) << 3);
    out[1] = static_cast<std::uint8_t>(((v >> 5) & 31) << 3);
    out[2] = static_cast<std::uint8_t>(((v >> 10) & 31) << 3);
  }
  pixels = std::move(wide);
  bytes_per_pixel = 3;
  stride = width * 3;
}

void TgaDecoder::do_close() {
  pixels.reset();
  width = height = stride = bytes_per_pixel = 0;
}

void TgaDecoder::do_info(ImageInfo& info) {
  info.width = width;
  info.height = height;
  info.format = format;
}

void TgaDecoder::do_decode(const Rect& source, Image& target, const Rect& target_rect, ResampleMode mode) {
  if (!pixels) ORVIK_THROW(Exception("TGA decoder is not open"));
  require_inside(source, width, height);
  if (source.empty() || target_rect.empty()) return;

  const std::size_t bpp = std::size_t(bytes_per_pixel);
  // The store is bottom-up: the source's top row is stored row height - 1 - top.
  std::uint8_t* p = pixels.get() + bpp * std::size_t(source.left) + std::size_t(stride) * std::size_t(height - 1 - source.top);
  const bool same_size = target_rect.width() == source.width() && target_rect.height() == source.height();

  if (same_size && target.format.id == format.id && inside(target_rect, target)) {
    Image::Lock lock(target, &target_rect, lock_write);
    if (!lock.bits) return;
    const std::size_t row_bytes = std::size_t(source.width()) * bpp;
    for (std::int32_t i = 0; i < source.height(); ++i, p -= stride) std::memcpy(lock.row(i), p, row_bytes);
    return;
  }

  ImageRow rows(source.width(), source.height(), format, p, -stride);
  if (!same_size) rows.resize(target_rect.width(), target_rect.height(), mode);
  target.blit(target_rect.left, target_rect.top, rows, nullptr);
}

}  // namespace orvik::g
