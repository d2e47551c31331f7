// Stream header of serialised object streams, read by IStream::read_header
// when a stream is opened without the raw bit.
//
// Three kinds of stream exist:
//   native  "orvik::io::Stream" (17 bytes) and a little-endian flags word;
//           every bit but 1 is added to the stream's flags; no registry.
//   g1rw    24 bytes of little-endian int32: tag "rw1\0" or "rw2\0", flags
//           (1 packed, 2 encrypted), packer (0 zembric, 1 zlib), reserved,
//           packed size, unpacked size. A packed body is one zlib stream of
//           packed-size bytes and is read from memory once unpacked.
//   legacy  anything else: no header, read from the first byte with a
//           Registry1.
#pragma once
#include <cstddef>
#include <cstdint>

namespace orvik::io {

inline constexpr char native_stream_tag[] = "orvik::io::Stream";  // 17 characters
inline constexpr std::size_t native_header_size = 21;
inline constexpr std::size_t g1rw_header_size = 24;

// The tags compared as little-endian 32-bit integers.
inline constexpr std::uint32_t tag_value(char a, char b, char c, char d) {
  return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
         std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}
inline constexpr std::uint32_t rw1_tag = tag_value('r', 'w', '1', '\0');
inline constexpr std::uint32_t rw2_tag = tag_value('r', 'w', '2', '\0');
inline constexpr std::uint32_t native_tag = tag_value('o', 'r', 'v', 'i');

// g1rw header flags and packers.
inline constexpr std::uint32_t g1rw_packed = 1;
inline constexpr std::uint32_t g1rw_encrypted = 2;
inline constexpr std::uint32_t g1rw_packer_zembric = 0;
inline constexpr std::uint32_t g1rw_packer_zlib = 1;

// Limits on the sizes a g1rw header may claim. A packed body is read in
// steps, so memory follows the bytes that really arrive; the unpacked size
// is further bounded by what deflate can expand the packed bytes to.
inline constexpr std::uint32_t max_g1rw_body_size = 256u << 20;
inline constexpr std::uint32_t max_deflate_ratio = 1032;

}  // namespace orvik::io
