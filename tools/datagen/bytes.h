// Growing byte buffers with little-endian and big-endian integer writers,
// and the matching readers, for the file formats the data generator writes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

class ByteWriter {
 public:
  void u8(uint32_t v) { out_.push_back(static_cast<uint8_t>(v)); }
  void le16(uint32_t v) { u8(v); u8(v >> 8); }
  void le32(uint32_t v) { le16(v); le16(v >> 16); }
  void be16(uint32_t v) { u8(v >> 8); u8(v); }
  void be32(uint32_t v) { be16(v >> 16); be16(v); }
  void text(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }
  void bytes(const Bytes& b) { out_.insert(out_.end(), b.begin(), b.end()); }
  void zeros(size_t n) { out_.insert(out_.end(), n, 0); }
  // Overwrites four bytes at `at` (a size field written before its data).
  void patchLe32(size_t at, uint32_t v);
  void patchBe32(size_t at, uint32_t v);
  size_t size() const { return out_.size(); }
  Bytes& data() { return out_; }
  Bytes take() { return std::move(out_); }

 private:
  Bytes out_;
};

// Readers over a byte vector; out-of-range reads give 0.
uint32_t readLe16(const Bytes& b, size_t at);
uint32_t readLe32(const Bytes& b, size_t at);
uint32_t readBe16(const Bytes& b, size_t at);
uint32_t readBe32(const Bytes& b, size_t at);
std::string readTag(const Bytes& b, size_t at, size_t n);

}  // namespace datagen
