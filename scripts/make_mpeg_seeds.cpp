// Writes the seed corpora of the MPEG fuzz targets (fuzz/corpus/fuzz_mpg
// and fuzz/corpus/fuzz_mp3): short streams of every layer, version and
// channel mode, free format, intensity stereo, made with the test helpers
// (LAME, TwoLAME, our Layer I writer); the MP3 target also gets a stream
// with an ID3v2 tag in front. Built as `make_mpeg_seeds` beside the sound
// tests; run from the repository root:
//   build/tests/sound/make_mpeg_seeds fuzz/corpus
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "id3_tag.h"
#include "mpeg_ref.h"

using namespace mpgtest;

namespace {

void write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> l3(int rate, int channels, MPEG_mode mode, int kbps, bool freeFormat, Signal sig) {
  LameOptions o;
  o.rate = rate, o.channels = channels, o.mode = mode, o.kbps = kbps, o.freeFormat = freeFormat;
  const double cutoff = 0.4 * rate;
  return encodeLame(makeSignal(sig, rate, channels, 0.12, cutoff, 9), o, cutoff);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string root = argc > 1 ? argv[1] : "fuzz/corpus";
  struct Seed {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  Layer1Options joint;
  joint.mode = 1, joint.modeExtension = 1, joint.frames = 4;
  Layer1Options mono2;
  mono2.mpeg1 = false, mono2.mode = 3, mono2.bitrateIndex = 6, mono2.frames = 4;
  const Seed seeds[] = {
      {"l3_44100_joint.mp3", l3(44100, 2, JOINT_STEREO, 128, false, Signal::transients)},
      {"l3_32000_mono.mp3", l3(32000, 1, MONO, 48, false, Signal::sweep)},
      {"l3_22050_stereo.mp3", l3(22050, 2, STEREO, 64, false, Signal::transients)},
      {"l3_8000_mono.mp3", l3(8000, 1, MONO, 16, false, Signal::noiseBursts)},
      {"l3_44100_free.mp3", l3(44100, 2, STEREO, 160, true, Signal::sweep)},
      {"l2_48000_stereo.mp2", encodeTwolame(makeSignal(Signal::sweep, 48000, 2, 0.1, 19200), 48000, 2, TWOLAME_JOINT_STEREO, 128)},
      {"l2_16000_mono.mp2", encodeTwolame(makeSignal(Signal::sweep, 16000, 1, 0.2, 6400), 16000, 1, TWOLAME_MONO, 32)},
      {"l1_44100_joint.mp1", writeLayer1(joint)},
      {"l1_22050_mono.mp1", writeLayer1(mono2)},
  };
  const Seed tagged[] = {
      {"l3_32000_mono_id3.mp3", concat(id3v2Tag(400, 200, true), l3(32000, 1, MONO, 32, false, Signal::sweep))},
  };
  for (const char* target : {"fuzz_mpg", "fuzz_mp3"}) {
    const std::string dir = root + "/" + target;
    std::filesystem::create_directories(dir);
    std::vector<Seed> all(std::begin(seeds), std::end(seeds));
    if (std::string(target) == "fuzz_mp3") all.insert(all.end(), std::begin(tagged), std::end(tagged));
    for (const auto& s : all) {
      // Each target's first bytes are options: decoder seeds get two (full
      // rate, both channels, 16 bits, a 24 kHz limit), MP3 seeds one.
      std::vector<uint8_t> bytes = std::string(target) == "fuzz_mpg" ? std::vector<uint8_t>{0x00, 0x0C}
                                                                      : std::vector<uint8_t>{0x00};
      bytes.insert(bytes.end(), s.bytes.begin(), s.bytes.end());
      write(dir + "/" + s.name, bytes);
    }
  }
  std::printf("seeds written under %s\n", root.c_str());
  return 0;
}
