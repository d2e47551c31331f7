// Stream buffers from merged MIDI events: short messages, tempo changes and
// system-exclusive messages in pieces of at most a buffer each.
#include "sound/midi_fill.h"

#include <algorithm>
#include <cstring>

namespace {

void put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

uint32_t free_bytes(const plat::MidiHeader& h) {
  return h.bytes_recorded < h.buffer_length ? h.buffer_length - h.bytes_recorded : 0;
}

// A 12-byte event head; the caller has checked the room.
void put_event(plat::MidiHeader& h, uint32_t delta, uint32_t type, uint32_t low24) {
  uint8_t* p = h.data + h.bytes_recorded;
  put32(p, delta);
  put32(p + 4, 0);
  put32(p + 8, plat::midi_event_word(type, low24));
  h.bytes_recorded += 12;
}

// The delta of the event about to be written, with the ticks of the events
// dropped before it.
uint32_t take_delta(MidiFile& f, uint32_t delta) {
  const uint64_t total = f.carried_delta + delta;
  f.carried_delta = 0;
  return uint32_t(std::min<uint64_t>(total, UINT32_MAX));
}

}  // namespace

int mplWriteLongChunk(MidiFile& f, uint32_t delta, plat::MidiHeader& h) {
  const uint32_t room = free_bytes(h);
  if (room < 16) return delta != 0 ? 1 : 0;
  const uint32_t piece = std::min<uint32_t>((room - 12) & ~3u, f.long_left);
  put_event(h, delta, plat::MIDI_EVT_LONG, piece);
  uint8_t* p = h.data + h.bytes_recorded;
  uint32_t n = piece;
  if ((f.flags & MIDI_FILE_F0_PREFIX) && n > 0) {
    *p++ = 0xF0;
    f.flags &= ~MIDI_FILE_F0_PREFIX;
    --f.long_left;
    --n;
  }
  if (n) std::memcpy(p, f.long_data, n);
  f.long_data += n;
  f.long_left -= n;
  if (f.long_left == 0) f.long_type = 0;
  const uint32_t padded = (piece + 3) & ~3u;
  std::memset(h.data + h.bytes_recorded + piece, 0, padded - piece);
  h.bytes_recorded += padded;
  return 0;
}

int mplFillBuffer(MidiFile& f, plat::MidiHeader& h, uint64_t end) {
  h.bytes_recorded = 0;
  if (f.long_type) {
    const int r = mplWriteLongChunk(f, 0, h);
    if (r) return r;
  }
  if (f.flags & MIDI_FILE_ENDED) return MPL_ENDED;
  while (!f.long_type && free_bytes(h) >= 16) {
    MidiEvent e;
    const int r = mplNextEvent(f, e, end);
    if (r == MPL_AT_LIMIT) {
      // The rest up to the end tick (and the ticks of events dropped before
      // it) is played as a no-op event, so the stream lasts to the end.
      const uint64_t rest = f.carried_delta + (end > f.current_tick ? end - f.current_tick : 0);
      if (rest > 0) {
        f.carried_delta = 0;
        put_event(h, uint32_t(std::min<uint64_t>(rest, UINT32_MAX)), plat::MIDI_EVT_NOP, 0);
        f.current_tick = std::max(f.current_tick, end);
      }
      f.flags |= MIDI_FILE_ENDED;
      break;
    }
    if (r == MPL_ENDED) break;
    if (r != MPL_OK) return r;
    if (e.status < 0xF0) {
      put_event(h, take_delta(f, e.delta), plat::MIDI_EVT_SHORT,
                e.status | uint32_t(e.data1) << 8 | uint32_t(e.data2) << 16);
    } else if (e.status == 0xFF) {
      if (e.data1 == 0x51) {
        if (e.length != 3) return MPL_BAD_FILE;
        put_event(h, take_delta(f, e.delta), plat::MIDI_EVT_TEMPO,
                  uint32_t(e.data[0]) << 16 | uint32_t(e.data[1]) << 8 | e.data[2]);
      } else {
        f.carried_delta += e.delta;  // dropped; its time is kept
      }
    } else {  // F0 or F7 system exclusive
      f.long_type = plat::MIDI_EVT_LONG << 24;
      f.long_data = e.data;
      f.long_left = e.length;
      if (e.status == 0xF0) {
        ++f.long_left;
        f.flags |= MIDI_FILE_F0_PREFIX;
      }
      const int w = mplWriteLongChunk(f, take_delta(f, e.delta), h);
      if (w) return w;
    }
  }
  return (f.flags & MIDI_FILE_ENDED) ? MPL_ENDED : MPL_OK;
}

int mplBuildSeekState(MidiFile& f, uint64_t start, plat::MidiHeader& h) {
  MidiSeekState seek;
  std::memset(&seek, 0xFF, sizeof seek);
  mplRewind(f);
  f.long_type = 0;
  f.flags &= ~MIDI_FILE_F0_PREFIX;
  MidiEvent e;
  for (;;) {
    const int r = mplNextEvent(f, e, start);
    if (r == MPL_AT_LIMIT) break;
    if (r != MPL_OK) return r;
    if (e.status == 0xFF && e.data1 == 0x51) {
      if (e.length != 3) return MPL_BAD_FILE;
      std::memcpy(seek.tempo, e.data, 3);
    } else if ((e.status & 0xF0) == 0xB0 && e.status < 0xF0 && e.data1 < 120) {
      seek.control[e.status & 0x0F][e.data1] = e.data2;
    } else if ((e.status & 0xF0) == 0xC0 && e.status < 0xF0) {
      seek.program[e.status & 0x0F] = e.data1;
    }
  }
  h.bytes_recorded = 0;
  auto room = [&] { return free_bytes(h) >= 12; };
  if (seek.tempo[0] != 0xFF || seek.tempo[1] != 0xFF || seek.tempo[2] != 0xFF) {
    if (!room()) return MPL_NO_ROOM;
    put_event(h, 0, plat::MIDI_EVT_TEMPO,
              uint32_t(seek.tempo[0]) << 16 | uint32_t(seek.tempo[1]) << 8 | seek.tempo[2]);
  }
  for (uint32_t ch = 0; ch < 16; ++ch) {
    if (seek.program[ch] == 0xFF) continue;
    if (!room()) return MPL_NO_ROOM;
    put_event(h, 0, plat::MIDI_EVT_SHORT, (0xC0 | ch) | uint32_t(seek.program[ch]) << 8);
  }
  for (uint32_t ch = 0; ch < 16; ++ch)
    for (uint32_t cc = 0; cc < 120; ++cc) {
      if (seek.control[ch][cc] == 0xFF) continue;
      if (!room()) return MPL_NO_ROOM;
      put_event(h, 0, plat::MIDI_EVT_SHORT,
                (0xB0 | ch) | cc << 8 | uint32_t(seek.control[ch][cc]) << 16);
    }
  // The events that follow count their first delta from the start tick.
  f.current_tick = std::max(f.current_tick, start);
  return MPL_OK;
}
