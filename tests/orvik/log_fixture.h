// Test helper: points the log at a fresh temporary folder for the life of a
// test, so tests never write beside the test binary.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "orvik/log.h"

namespace orvik_test {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The text with every CR LF turned into LF.
inline std::string lf(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

class LogFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("orvik_log_" + std::to_string(rd()) + "_" + std::to_string(rd()));
    fs::create_directories(dir);
    paths.base = (dir / "app").string();
    paths.exe_dir = dir.string();
    paths.temp_dir = (dir / "tmp").string();     // not created: a folder that fails
    paths.current_dir = (dir / "cur").string();  // not created
    orvik::log_reset_for_tests(&paths);
  }
  void TearDown() override {
    orvik::log_reset_for_tests(nullptr);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Applies changed paths (and forgets levels and the .log.ini).
  void apply_paths() { orvik::log_reset_for_tests(&paths); }
  fs::path log_path() const { return dir / "app.log"; }
  std::string log_text() const { return lf(read_file(log_path())); }

  fs::path dir;
  orvik::LogTestPaths paths;
};

}  // namespace orvik_test
