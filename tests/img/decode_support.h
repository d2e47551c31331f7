// Helpers of the decoder tests: an input stream over a copy of some bytes
// with a chosen exception mask, and a temporary folder.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "img/image_row.h"
#include "orvik/stream.h"
#include "orvik/stream_buf.h"

namespace decodetest {

using Bytes = std::vector<std::uint8_t>;

// An input stream over its own copy of bytes.
struct MemStream {
  MemStream(const Bytes& bytes, int mask) {
    char* block = static_cast<char*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    buf.attach(block, bytes.size(), bytes.size());
    in.init(&buf);
    in.exceptions(mask);
  }
  orvik::io::MemBuf buf;
  orvik::io::IStream in;
};

// A folder under the system's temporary folder, removed with its files.
struct TempDir {
  TempDir() {
    path = std::filesystem::temp_directory_path() /
           ("vantrel_decode_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string write(const std::string& name, const Bytes& bytes) const {
    const auto file = path / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file.string();
  }
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path path;
};

// Deterministic byte noise.
struct Noise {
  std::uint32_t state;
  explicit Noise(std::uint32_t seed) : state(seed * 2654435761u + 1) {}
  std::uint8_t next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(state >> 24);
  }
};

// Stream exception masks the decoder tests read with: none, or bad and fail.
constexpr int kQuiet = 0;
constexpr int kThrowing = orvik::io::Stream::badbit | orvik::io::Stream::failbit;

// The pels of an image row, row after row without padding.
inline Bytes row_bytes(const orvik::g::ImageRow& row) {
  const int bpp = orvik::g::pel_bytes(row.format.id);
  Bytes out;
  for (int y = 0; y < row.height; ++y) {
    const std::uint8_t* p = row.bits + std::ptrdiff_t(y) * row.pitch;
    out.insert(out.end(), p, p + std::size_t(row.width) * bpp);
  }
  return out;
}

}  // namespace decodetest
