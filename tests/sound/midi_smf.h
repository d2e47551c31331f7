// Builders of Standard MIDI Files and RIFF RMID files for the MIDI tests,
// and a reader of stream buffers.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/midi_out.h"

namespace midi_test {

using Bytes = std::vector<uint8_t>;

// Writes v as a MIDI variable-length number, seven bits per byte, most significant group first,
// with 0x80 set on every byte but the last. For example, 200 gives 0x81 0x48. Five bytes cover any
// 32-bit value.
inline void put_varlen(Bytes& b, uint32_t v) {
  uint8_t tmp[5];
  int n = 0;
  // The lowest group is emitted last, so it alone has no continuation bit.
  tmp[n++] = v & 0x7F;
  while (v >>= 7) tmp[n++] = uint8_t(0x80 | (v & 0x7F));
  while (n) b.push_back(tmp[--n]);
}

// Big-endian, as Standard MIDI File chunk lengths are stored.
inline void put_be32(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}
// Little-endian, as RIFF chunk sizes are stored.
inline void put_le32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// One track's events.
struct Track {
  Bytes b;
  // The bytes are copied as given after the delta. No running status or length checks are applied.
  Track& ev(uint32_t delta, std::initializer_list<uint8_t> bytes) {
    put_varlen(b, delta);
    b.insert(b.end(), bytes);
    return *this;
  }
  Track& meta(uint32_t delta, uint8_t type, const Bytes& data) {
    put_varlen(b, delta);
    b.push_back(0xFF);
    b.push_back(type);
    put_varlen(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return *this;
  }
  Track& tempo(uint32_t delta, uint32_t us) {
    // Only the low 24 bits of the microseconds per quarter are kept. For example, 500000 becomes
    // 07 A1 20.
    return meta(delta, 0x51, {uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
  }
  Track& text(uint32_t delta, const std::string& s) { return meta(delta, 0x01, Bytes(s.begin(), s.end())); }
  // The caller supplies the status byte. The data length is written as a variable-length number
  // before the data.
  Track& sysex(uint32_t delta, uint8_t status, const Bytes& data) {
    put_varlen(b, delta);
    b.push_back(status);
    put_varlen(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return *this;
  }
  Track& end(uint32_t delta = 0) { return meta(delta, 0x2F, {}); }
  // Appends bytes with no delta, so a test can build malformed tracks.
  Track& raw(std::initializer_list<uint8_t> bytes) {
    b.insert(b.end(), bytes);
    return *this;
  }
};

// The track count comes from tracks.size(). A header_length above 6 adds filler bytes, while one
// below 6 still writes all three words.
inline Bytes smf(uint16_t format, uint16_t division, const std::vector<Track>& tracks,
                 uint32_t header_length = 6) {
  Bytes out{'M', 'T', 'h', 'd'};
  put_be32(out, header_length);
  const uint16_t words[3] = {format, uint16_t(tracks.size()), division};
  for (uint16_t w : words) {
    out.push_back(uint8_t(w >> 8));
    out.push_back(uint8_t(w));
  }
  for (uint32_t i = 6; i < header_length; ++i) out.push_back(0xEE);
  for (const Track& t : tracks) {
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    // The chunk length is the byte count of the track's events.
    put_be32(out, uint32_t(t.b.size()));
    out.insert(out.end(), t.b.begin(), t.b.end());
  }
  return out;
}

// A RIFF "RMID" file: an odd-sized chunk (with its pad byte) before "data".
inline Bytes rmid(const Bytes& midi) {
  Bytes body{'R', 'M', 'I', 'D', 'I', 'N', 'F', 'O'};
  put_le32(body, 3);
  body.insert(body.end(), {'a', 'b', 'c', 0});
  body.insert(body.end(), {'d', 'a', 't', 'a'});
  put_le32(body, uint32_t(midi.size()));
  body.insert(body.end(), midi.begin(), midi.end());
  // The RIFF pad byte follows odd data. It counts toward the RIFF size but not toward the data
  // chunk's size.
  if (midi.size() & 1) body.push_back(0);
  Bytes out{'R', 'I', 'F', 'F'};
  put_le32(out, uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// One event of a stream buffer.
struct BufEvent {
  uint32_t delta;
  uint32_t type;
  uint32_t low;  // low 24 bits of the event word
  Bytes data;    // long events
};

inline uint32_t rd_le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The events of a filled header; `ok` false when the buffer is malformed.
inline std::vector<BufEvent> read_buffer(const plat::MidiHeader& h, bool* ok) {
  std::vector<BufEvent> out;
  *ok = h.bytes_recorded <= h.buffer_length && h.bytes_recorded % 4 == 0;
  size_t pos = 0;
  while (*ok && pos < h.bytes_recorded) {
    // Each event needs 12 bytes: the delta, a word that must be zero, and the event word with its
    // type in the top byte.
    if (h.bytes_recorded - pos < 12) {
      *ok = false;
      break;
    }
    const uint8_t* p = h.data + pos;
    BufEvent e{rd_le32(p), rd_le32(p + 8) >> 24, rd_le32(p + 8) & 0xFFFFFF, {}};
    if (rd_le32(p + 4) != 0) *ok = false;
    pos += 12;
    if (e.type & plat::MIDI_EVT_LONG) {
      // Long data is rounded up to 4 bytes, so a low of 5 skips 8 bytes. Only the low bytes are
      // kept.
      const size_t padded = (size_t(e.low) + 3) & ~size_t(3);
      if (padded > h.bytes_recorded - pos) {
        *ok = false;
        break;
      }
      e.data.assign(h.data + pos, h.data + pos + e.low);
      pos += padded;
    }
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace midi_test
