// ID3v2 tags for MP3 test files, as taggers write them in front of the
// frames: a title, a cover picture (the start of a JPEG file), padding,
// and in version 4 optionally a footer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mpgtest {

inline std::vector<uint8_t> concat(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  std::vector<uint8_t> v(a);
  v.insert(v.end(), b.begin(), b.end());
  return v;
}

// `bytes` (at least 100) of a JPEG picture as a tag carries it: SOI, the
// JFIF APP0 segment (FF D8 FF E0: a sync whose header is refused), a
// quantisation table, a scan header and entropy-coded bytes, in which every
// FF is followed by 00, and EOI.
inline std::vector<uint8_t> jpegBytes(size_t bytes) {
  std::vector<uint8_t> v = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01,
                            0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  for (int i = 0; i < 64; ++i) v.push_back(uint8_t(2 + i * 3 % 61));
  v.insert(v.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
  uint32_t x = 12345;
  while (v.size() + 4 <= bytes) {
    x = x * 1103515245u + 12345u;
    const uint8_t b = uint8_t(x >> 16);
    v.push_back(b);
    if (b == 0xFF) v.push_back(0x00);
  }
  v.resize(bytes - 2, 0x00);
  v.insert(v.end(), {0xFF, 0xD9});
  return v;
}

// The 10 bytes of an ID3v2 header ("ID3") or footer ("3DI"): version,
// revision 0, flags, and the size of the tag's body in four 7-bit bytes.
inline std::vector<uint8_t> id3Header(const char* magic, int version, uint8_t flags, uint32_t size) {
  std::vector<uint8_t> h(magic, magic + 3);
  h.insert(h.end(), {uint8_t(version), 0, flags});
  for (int i = 3; i >= 0; --i) h.push_back(uint8_t(size >> (7 * i) & 0x7F));
  return h;
}

// A tag header whose size bytes are not 7-bit.
inline std::vector<uint8_t> id3GarbageSize() {
  std::vector<uint8_t> h = id3Header("ID3", 3, 0, 0);
  for (int i = 6; i < 10; ++i) h[i] = uint8_t(0x80 | i);
  return h;
}

// An ID3v2 frame: id, size (7-bit bytes in version 4, 8-bit before it),
// flags 0, body.
inline void putId3Frame(std::vector<uint8_t>& tag, const char* id, const std::vector<uint8_t>& body, int version) {
  tag.insert(tag.end(), id, id + 4);
  const uint32_t n = uint32_t(body.size());
  const int bits = version == 4 ? 7 : 8;
  for (int i = 3; i >= 0; --i) tag.push_back(uint8_t(n >> (bits * i) & ((1u << bits) - 1)));
  tag.insert(tag.end(), {0, 0});
  tag.insert(tag.end(), body.begin(), body.end());
}

// An ID3v2 tag of `bytes` bytes in all: a title, a cover picture of
// `picture` bytes when not 0, zero padding; version 4 with a footer, or
// version 3 without.
inline std::vector<uint8_t> id3v2Tag(uint32_t bytes, uint32_t picture, bool footer) {
  const int version = footer ? 4 : 3;
  std::vector<uint8_t> body;
  putId3Frame(body, "TIT2", {0, 'L', 'o', 'o', 'p'}, version);
  if (picture) {
    std::vector<uint8_t> apic = {0};
    for (char c : std::string("image/jpeg")) apic.push_back(uint8_t(c));
    apic.insert(apic.end(), {0, 3, 0});  // type 3: front cover; no description
    apic = concat(apic, jpegBytes(picture));
    putId3Frame(body, "APIC", apic, version);
  }
  const uint32_t size = bytes - 10 - (footer ? 10 : 0);
  body.resize(size, 0);
  std::vector<uint8_t> tag = concat(id3Header("ID3", version, footer ? 0x10 : 0x00, size), body);
  if (footer) tag = concat(tag, id3Header("3DI", version, 0x10, size));
  return tag;
}

}  // namespace mpgtest
