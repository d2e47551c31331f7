// Writes small Ogg Vorbis seeds for the fuzz_ogg target into the folder
// given as the only argument, with the encoder the sound tests use: mono
// and stereo, low and high rates, a chained file (refused), one cut in its
// last page, and a chained file that ends in a stray page of a third
// stream whose headers never came (refused while vorbisfile walks the
// links). Built and run by make_ogg_seeds.py.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sound/ogg_encode.h"

namespace {

std::vector<uint8_t> encode(int channels, long rate, long frames, int serial) {
  auto bytes = oggenc::encode(channels, rate, frames, serial, -0.1f, [rate](long i, int c) {
    return 0.3f * std::sin(6.2831853f * float(i) * (c ? 660.0f : 440.0f) / float(rate));
  });
  if (bytes.empty()) {
    std::fprintf(stderr, "the encoder refuses %d x %ld\n", channels, rate);
    std::exit(1);
  }
  return bytes;
}

// The last whole page of an Ogg stream.
std::vector<uint8_t> lastPage(const std::vector<uint8_t>& bytes) {
  size_t at = 0, last = 0, end = 0;
  while (at + 27 <= bytes.size()) {
    const size_t segments = bytes[at + 26];
    if (at + 27 + segments > bytes.size()) break;
    size_t length = 27 + segments;
    for (size_t i = 0; i < segments; ++i) length += bytes[at + 27 + i];
    if (at + length > bytes.size()) break;
    last = at;
    end = at + length;
    at = end;
  }
  return {bytes.begin() + long(last), bytes.begin() + long(end)};
}

void write(const std::string& dir, const char* name, const std::vector<uint8_t>& bytes) {
  const std::string path = dir + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_ogg_seeds FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  write(dir, "mono_8000.ogg", encode(1, 8000, 900, 1));
  write(dir, "stereo_44100.ogg", encode(2, 44100, 3000, 2));
  write(dir, "stereo_96000.ogg", encode(2, 96000, 5000, 3));
  auto chained = encode(1, 22050, 700, 4);
  const auto second = encode(1, 22050, 500, 5);
  chained.insert(chained.end(), second.begin(), second.end());
  write(dir, "chained.ogg", chained);
  auto stray = chained;
  const auto tail = lastPage(encode(1, 22050, 300, 7));
  stray.insert(stray.end(), tail.begin(), tail.end());
  write(dir, "chained_stray_page.ogg", stray);
  auto cut = encode(2, 22050, 4000, 6);
  cut.resize(cut.size() - 40);
  write(dir, "cut.ogg", cut);
  return 0;
}
