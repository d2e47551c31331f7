// Fuzz target: Ogg Vorbis sounds over arbitrary bytes, opened from a file
// as the game opens them. An accepted sound must have a format the channels
// can play, a total of whole frames and a streaming buffer sized from its
// format; its fill must write no more than it is asked for (into a block of
// exactly that size), move forward by the count or end at the total, and
// start again at 0 when asked. At most 1 MiB of PCM is decoded per input.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "sound/ds.h"
#include "sound/ogg.h"
#include "sound/snd_log.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

const std::string& scratchPath() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_ogg_" + std::to_string(getpid()) + ".ogg";
    std::atexit([] { std::remove(scratchPath().c_str()); });
    return p;
  }();
  return path;
}

bool writeScratch(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(scratchPath().c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// One fill of `frames` frames from `position` into a block of exactly
// that size; the position the fill returns.
uint64_t fill(OggSound* s, uint64_t position, uint32_t frames) {
  const DsFormat& f = *oggFormat(s);
  const uint32_t bytes = frames * 2u * f.channels;
  std::unique_ptr<uint8_t[]> out(new uint8_t[bytes]);
  const uint64_t next = oggFill(s, out.get(), position, bytes, 0);
  check(next == position + bytes || next == f.totalBytes);
  return next;
}

}  // namespace

// Leaks of vorbisfile's own, suppressed by the libraries that allocate.
// Walking the links of a seekable file, ov_open_callbacks reads the next
// link's headers into a vorbis_info of its own, with that link's list of
// serial numbers; when a later step of the walk fails (say, the file ends
// in a page of a stream whose headers never came), it returns an error and
// loses them. It has cleared the OggVorbis_File itself by then, so nothing
// of ours points at them and an ov_clear of ours would free nothing. The
// list is allocated by libvorbisfile.so; the vorbis_info's setup and the
// codebooks and other tables unpacked from the headers by libvorbis.so,
// where the default (frame pointer) unwinder stops, so those stacks never
// show libvorbisfile.so. The sound tests check under the leak checker,
// with no suppression, that every sound we open or refuse is given back.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\nleak:libvorbis.so\n"; }
// The run's last line stays libFuzzer's summary, not a table of those
// suppressed leaks.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    sndSetLogHook([](const std::string&) {});
    return true;
  }();
  (void)quiet;
  if (!writeScratch(data, size)) return 0;
  OggSound* s = oggOpen(scratchPath().c_str());
  if (!s) return 0;
  const DsFormat& f = *oggFormat(s);
  check(f.channels >= 1 && f.channels <= 2 && f.bits == 16);
  check(f.rate >= 1000 && f.rate <= 192000);
  check(f.totalBytes % (2u * f.channels) == 0);
  check(f.bufferBytes == dsStreamBufferBytes(f, dsSTREAM_BUFFER_BYTES));

  // Pieces of varying size, as the channel's halves and their ends ask.
  static const uint32_t kFrames[] = {4096, 1, 1000, 8192, 7, 2048};
  const uint64_t limit = std::min<uint64_t>(f.totalBytes, 1u << 20);
  uint64_t position = 0;
  for (size_t i = 0; position < limit; ++i) position = fill(s, position, kFrames[i % 6]);
  // A second play starts again at the beginning.
  if (f.totalBytes > 0) fill(s, 0, 64);
  oggFree(s);
  return 0;
}
