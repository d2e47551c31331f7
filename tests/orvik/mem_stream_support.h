// Helpers of the registry and stream header tests: streams over memory
// buffers, little-endian byte builders and a log captured in a temporary
// folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "orvik/log.h"
#include "orvik/stream.h"
#include "orvik/stream_buf.h"

namespace memtest {

// Little-endian builders.
inline std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}
inline std::string le16(std::uint16_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// Gives a MemBuf its own copy of the bytes.
inline void fill(orvik::io::MemBuf& buf, const std::string& bytes) {
  char* block = static_cast<char*>(std::malloc(bytes.size() ? bytes.size() : 1));
  if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
  buf.attach(block, bytes.size(), bytes.size());
}

// An input stream over a copy of some bytes.
struct MemIn {
  explicit MemIn(const std::string& bytes, int mask = orvik::io::Stream::default_mask) {
    fill(buf, bytes);
    in.init(&buf);
    in.exceptions(mask);
  }
  // Everything that is left, read one byte at a time (the end of the data
  // sets end of input and fail, which throws nothing from here on).
  std::string rest() {
    in.exceptions(0);
    std::string out;
    char c;
    while (in.read_some(&c, 1) == 1) out.push_back(c);
    return out;
  }
  orvik::io::MemBuf buf;
  orvik::io::IStream in;
};

// An output stream into a growing memory buffer.
struct MemOut {
  MemOut() : out(&buf) {}
  std::string bytes() const { return std::string(buf.data() ? buf.data() : "", buf.written()); }
  orvik::io::MemBuf buf;
  orvik::io::OStream out;
};

// Points the log at a temporary folder; text() is what was written so far.
class LogCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("orvik_reg_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    orvik::LogTestPaths paths;
    paths.base = (dir_ / "test").string();
    paths.exe_dir = paths.temp_dir = paths.current_dir = dir_.string();
    orvik::log_reset_for_tests(&paths);
  }
  void TearDown() override {
    orvik::log_reset_for_tests(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string log_text() const {
    std::ifstream in(dir_ / "test.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace memtest
