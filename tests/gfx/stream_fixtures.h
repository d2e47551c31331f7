// Test helpers for the image stream forms: bytes of little-endian ints,
// byte strings joined, a serialisation buffer over bytes, and the form an
// image writes.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/mem.h"
#include "base/rwbuf.h"
#include "gfx/img.h"

inline std::vector<uint8_t> Le32(std::initializer_list<int32_t> values) {
  std::vector<uint8_t> out;
  for (int32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  return out;
}

inline std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A serialisation buffer holding exactly these bytes, position 0.
inline std::unique_ptr<RwBuffer> BufferOver(const std::vector<uint8_t>& bytes) {
  auto buf = std::make_unique<RwBuffer>();
  buf->data = static_cast<uint8_t*>(memAlloc(bytes.empty() ? 1 : bytes.size()));
  if (!bytes.empty()) std::memcpy(buf->data, bytes.data(), bytes.size());
  buf->size = buf->capacity = int(bytes.size());
  return buf;
}

inline std::vector<uint8_t> Written(imgCTy& img) {
  RwBuffer buf;
  img.Write(&buf);
  return std::vector<uint8_t>(buf.data, buf.data + buf.size);
}
