// PNG writer for previews: one IDAT of zlib-compressed filter-0 rows.
#include <zlib.h>

#include "tools/datagen/image_files.h"

namespace datagen {

// A chunk is its body length, then the tag and body, then a CRC-32 over the tag and body only, as
// PNG requires.
static void chunk(ByteWriter& w, const char* tag, const Bytes& body) {
  w.be32(static_cast<uint32_t>(body.size()));
  Bytes tagged(tag, tag + 4);
  tagged.insert(tagged.end(), body.begin(), body.end());
  w.bytes(tagged);
  w.be32(static_cast<uint32_t>(crc32(0, tagged.data(), static_cast<uInt>(tagged.size()))));
}

Bytes encodePng(const Picture24& p) {
  Bytes raw;
  // Each row is one filter byte plus 3 bytes per pel.
  raw.reserve(static_cast<size_t>(p.h) * (p.w * 3 + 1));
  for (int y = 0; y < p.h; ++y) {
    // Filter type 0 leaves the row's bytes unchanged.
    raw.push_back(0);
    for (int x = 0; x < p.w; ++x) {
      const uint8_t* s = &p.bgr[(static_cast<size_t>(y) * p.w + x) * 3];
      // Pels are stored blue first and PNG wants red first.
      raw.push_back(s[2]);
      raw.push_back(s[1]);
      raw.push_back(s[0]);
    }
  }
  // compressBound is the worst-case output size; the buffer is cut to the real size afterwards.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(packedSize);
  compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6);
  packed.resize(packedSize);

  ByteWriter w;
  const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (uint8_t b : sig) w.u8(b);
  ByteWriter ihdr;
  ihdr.be32(p.w);
  ihdr.be32(p.h);
  ihdr.u8(8);  // bit depth
  ihdr.u8(2);  // colour type RGB
  // The compression, filter and interlace methods are all 0.
  ihdr.u8(0);
  ihdr.u8(0);
  ihdr.u8(0);
  chunk(w, "IHDR", ihdr.take());
  chunk(w, "IDAT", packed);
  // IEND has an empty body.
  chunk(w, "IEND", {});
  return w.take();
}

}  // namespace datagen
