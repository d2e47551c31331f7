// Reference decoder of the LZ stream format, written from the format's
// description and independent of the compressor; shared by the tests and the
// fuzz target.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace lzref {

using Bytes = std::vector<uint8_t>;

struct Item {
  int length;    // 0 for a literal, -1 for the end
  int distance;
  bool operator==(const Item&) const = default;
};

// Decoder of the stream format. Returns nothing for a malformed stream.
inline std::optional<Bytes> decode(const Bytes& s, std::vector<Item>* items = nullptr) {
  size_t at = 0;
  bool bad = false;
  auto byte = [&]() -> unsigned {
    if (at >= s.size()) {
      bad = true;
      return 0;
    }
    return s[at++];
  };
  unsigned flags = byte() | byte() << 8;
  int used = 0;
  auto bit = [&]() -> unsigned {
    const unsigned b = (flags >> used) & 1;
    if (++used == 16) {  // the next flag word follows at once
      flags = byte() | byte() << 8;
      used = 0;
    }
    return b;
  };
  Bytes out;
  while (!bad) {
    if (bit()) {
      out.push_back(static_cast<uint8_t>(byte()));
      if (items) items->push_back({0, 0});
      continue;
    }
    int length, distance;
    if (!bit()) {
      const unsigned h = bit(), l = bit();
      length = 2 + 2 * h + l;
      distance = 8192 - (byte() | 0x1F00);
    } else {
      const unsigned a = byte(), b = byte();
      distance = 8192 - (a | (b >> 3) << 8);
      if (b & 7) {
        length = (b & 7) + 2;
      } else {
        const unsigned c = byte();
        if (c == 0) {
          if (items) items->push_back({-1, 0});
          if (bad || at != s.size()) return std::nullopt;  // trailing bytes
          return out;
        }
        length = c + 1;
      }
    }
    if (bad || distance <= 0 || static_cast<size_t>(distance) > out.size()) return std::nullopt;
    if (items) items->push_back({length, distance});
    for (int i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
  }
  return std::nullopt;
}

}  // namespace lzref
