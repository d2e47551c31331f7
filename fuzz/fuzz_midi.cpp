// Fuzz target: MIDI file reading (plain and RMID), the merge of tracks and
// the stream buffers made from it, without a device. Every buffer must be
// well formed and stay inside its length, and the merged ticks must never
// pass the file's length and must reach it at the end.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sound/midi_file.h"
#include "sound/midi_fill.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Walks a filled buffer; returns the sum of its deltas.
uint64_t walk(const plat::MidiHeader& h) {
  check(h.bytes_recorded <= h.buffer_length && h.bytes_recorded % 4 == 0);
  uint64_t ticks = 0;
  size_t pos = 0;
  while (pos < h.bytes_recorded) {
    check(h.bytes_recorded - pos >= 12);
    const uint8_t* p = h.data + pos;
    const uint32_t delta = p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
    const uint32_t word = p[8] | p[9] << 8 | p[10] << 16 | uint32_t(p[11]) << 24;
    ticks += delta;
    pos += 12;
    if (word >> 24 == plat::MIDI_EVT_LONG) {
      const size_t padded = ((word & 0xFFFFFF) + 3) & ~size_t(3);
      check(padded <= h.bytes_recorded - pos);
      pos += padded;
    } else {
      check(word >> 24 == plat::MIDI_EVT_SHORT || word >> 24 == plat::MIDI_EVT_TEMPO ||
            word >> 24 == plat::MIDI_EVT_NOP);
    }
  }
  return ticks;
}

void play(MidiFile& f, plat::MidiHeader& h, uint64_t end, uint64_t ticks) {
  for (size_t n = 0; n < f.image.size() + 16; ++n) {
    const int r = mplFillBuffer(f, h, end);
    check(r == MPL_OK || r == MPL_ENDED);  // the pre-scan passed
    ticks += walk(h);
    check(ticks <= f.length || f.length == 0);
    if (r == MPL_ENDED) {
      // The stream lasts to the end tick (no delta can have been cut to 32
      // bits when the whole length fits in them).
      if (f.length <= UINT32_MAX) check(ticks == end);
      return;
    }
  }
  check(false);  // the fill never ended
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<MidiFile> f;
  if (mplReadImage(data, size, f) != MPL_OK) return 0;
  check(f->tracks.size() == f->track_count);

  std::vector<uint8_t> small(1024), big(4032);
  plat::MidiHeader h{};
  h.data = small.data();
  h.buffer_length = uint32_t(small.size());
  mplRewind(*f);
  play(*f, h, f->length, 0);

  // Start part-way in: the settings first, then the rest.
  plat::MidiHeader seek{};
  seek.data = big.data();
  seek.buffer_length = uint32_t(big.size());
  const uint64_t start = f->length / 2;
  const int r = mplBuildSeekState(*f, start, seek);
  check(r == MPL_OK || r == MPL_NO_ROOM || r == MPL_ENDED);
  if (r == MPL_OK) {
    check(walk(seek) == 0);
    play(*f, h, f->length, start);
  }
  return 0;
}
