// Fuzz target: opening and reading a member through an archive made of
// arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "orvik/archive.h"
#include "orvik/exception.h"
#include "orvik/log.h"
#include "orvik/stream.h"

namespace {

struct Setup {
  orvik::io::ZipFormat zip;
  std::string folder;
  Setup() {
    orvik::log_limits().global.counter = 1;  // no log file for every input
    folder = (std::filesystem::temp_directory_path() / ("fuzz_zip_" + std::to_string(std::random_device{}()))).string();
    std::filesystem::create_directories(folder);
  }
  ~Setup() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

void read_member(const std::string& path) {
  orvik::io::IArcStream s(path, orvik::io::open_raw, 0);
  char buf[4096];
  int total = 0;
  while (s.good() && total < (64 << 20)) total += s.read_some(buf, sizeof buf);
  s.clear();
  s.seek(total + 10);  // forward past the end
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup setup;
  std::string archive = setup.folder + "/a.zip";
  if (std::FILE* f = std::fopen(archive.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  try {
    read_member(setup.folder + "/a/m.bin");
    read_member(setup.folder + "\\a\\D\\M.BIN");
  } catch (const orvik::Exception&) {
    // Refusals of unsupported operations are fine; crashes are not.
  }
  return 0;
}
