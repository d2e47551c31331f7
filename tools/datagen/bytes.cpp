// Little-endian and big-endian byte writers and readers.
#include "tools/datagen/bytes.h"

namespace datagen {

void ByteWriter::patchLe32(size_t at, uint32_t v) {
  // Least significant byte first. at() throws std::out_of_range unless the four bytes already
  // exist, so patching never grows the buffer.
  for (int i = 0; i < 4; ++i) out_.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

void ByteWriter::patchBe32(size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out_.at(at + i) = static_cast<uint8_t>(v >> (8 * (3 - i)));
}

// Reads past the end give 0, so every reader below sees a truncated buffer as zero-filled.
static uint32_t byteAt(const Bytes& b, size_t at) { return at < b.size() ? b[at] : 0; }

uint32_t readLe16(const Bytes& b, size_t at) { return byteAt(b, at) | byteAt(b, at + 1) << 8; }
// Built from two 16-bit reads: bytes 01 02 03 04 give 0x04030201.
uint32_t readLe32(const Bytes& b, size_t at) { return readLe16(b, at) | readLe16(b, at + 2) << 16; }
uint32_t readBe16(const Bytes& b, size_t at) { return byteAt(b, at) << 8 | byteAt(b, at + 1); }
// High half first: bytes 01 02 03 04 give 0x01020304.
uint32_t readBe32(const Bytes& b, size_t at) { return readBe16(b, at) << 16 | readBe16(b, at + 2); }

std::string readTag(const Bytes& b, size_t at, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(byteAt(b, at + i)));
  return s;
}

}  // namespace datagen
