// Standard MIDI Files: RIFF RMID unwrapping, chunk checks, the pre-scan and
// the merge of the tracks into one time-ordered event stream.
#include "sound/midi_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/files.h"

namespace {

// Big-endian, as the MIDI chunk fields are; for example the bytes 00 00 00 06 give 6.
uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
// Little-endian, as RIFF chunk sizes are.
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Channel statuses with two data bytes: 8x, 9x, Ax, Bx, Ex.
bool two_data_bytes(uint8_t status) {
  // Only the high nibble counts: C0 and D0 carry one data byte, every other channel status two.
  const uint8_t hi = status & 0xF0;
  return hi != 0xC0 && hi != 0xD0;
}

// Absolute tick of the event whose delta was read ahead: a track at tick 96 with a next delta of
// 48 yields 144.
uint64_t next_tick(const MidiTrack& t) { return t.tick + t.next_delta; }

// Heap order: soonest next event on top, the lower track first on a tie.
struct Later {
  const std::vector<MidiTrack>* tracks;
  // The heap functions keep the "greatest" element on top, so this inverted order puts the
  // smallest tick there; with tracks 0 and 1 both due at tick 144, comparing 1 against 0 is true,
  // leaving track 0 on top.
  bool operator()(uint32_t a, uint32_t b) const {
    const uint64_t ta = next_tick((*tracks)[a]), tb = next_tick((*tracks)[b]);
    return ta != tb ? ta > tb : a > b;
  }
};

// Reads the track's next delta ahead; false when it cannot be read.
bool peek_delta(const MidiFile& f, MidiTrack& t) {
  // Reads no further than the bytes left in the track, so a delta running past the chunk yields 0.
  t.next_delta_bytes = uint32_t(mplReadVarLen(f.image.data() + t.pos, t.left, &t.next_delta));
  return t.next_delta_bytes != 0;
}

// Puts a running track back into the merge, or marks the file broken when
// its next delta is unreadable.
void enqueue(MidiFile& f, uint32_t index) {
  MidiTrack& t = f.tracks[index];
  // An ended track is not pushed back, which is how the heap empties once each track has read its
  // end-of-track event.
  if (t.flags & MIDI_TRACK_ENDED) return;
  if (!peek_delta(f, t)) {
    f.broken = true;
    return;
  }
  f.heap.push_back(index);
  std::push_heap(f.heap.begin(), f.heap.end(), Later{&f.tracks});
}

int fail(MidiFile& f) {
  f.broken = true;
  return MPL_BAD_FILE;
}

// The MIDI data of a RIFF "RMID" file: its "data" chunk. Anything else that
// starts with "RIFF" is taken whole (and then fails the header check).
int unwrap_rmid(const uint8_t* bytes, size_t size, size_t* start, size_t* length) {
  *start = 0;
  *length = size;
  // Data not marked RIFF/RMID is returned whole, with start 0 and length size.
  if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "RMID", 4) != 0)
    return MPL_OK;
  // The RIFF size counts from byte 8; clamping it to size keeps a declared size larger than the
  // data from moving the scan past the buffer.
  const size_t end = std::min<uint64_t>(size, 8 + uint64_t(le32(bytes + 4)));
  size_t pos = 12;
  while (pos < end && end - pos >= 8) {
    const uint32_t chunk = le32(bytes + pos + 4);
    if (std::memcmp(bytes + pos, "data", 4) == 0) {
      // A data chunk longer than the bytes actually present is rejected rather than cut.
      if (chunk > size - pos - 8) return MPL_BAD_FILE;  // short read
      *start = pos + 8;
      *length = chunk;
      return MPL_OK;
    }
    // Chunks are padded to even length: a 7-byte chunk at pos 12 puts the next header at 12 + 8 +
    // 7 + 1 = 28.
    const uint64_t next = uint64_t(pos) + 8 + chunk + (chunk & 1);
    if (next > end) break;
    pos = size_t(next);
  }
  return MPL_BAD_FILE;
}

}  // namespace

size_t mplReadVarLen(const uint8_t* bytes, size_t avail, uint32_t* value) {
  uint32_t v = 0;
  // Seven bits per byte, high bit set on all but the last: 81 00 gives 1 << 7 | 0 = 128 and
  // returns 2; a fifth byte or the end of avail returns 0.
  for (size_t i = 0; i < avail && i < 4; ++i) {
    v = v << 7 | (bytes[i] & 0x7F);
    if (!(bytes[i] & 0x80)) {
      *value = v;
      return i + 1;
    }
  }
  return 0;
}

void mplRewind(MidiFile& f) {
  f.flags &= ~MIDI_FILE_ENDED;
  f.current_tick = 0;
  f.carried_delta = 0;
  f.broken = false;
  f.heap.clear();
  for (uint32_t i = 0; i < f.tracks.size(); ++i) {
    MidiTrack& t = f.tracks[i];
    t.left = t.length;
    t.pos = t.offset;
    t.tick = 0;
    t.running = 0;
    t.flags = 0;
    // Peeks each track's first delta; an unreadable one sets broken, so the next mplNextEvent
    // fails.
    enqueue(f, i);
  }
}

int mplNextEvent(MidiFile& f, MidiEvent& e, uint64_t limit) {
  if (f.flags & MIDI_FILE_ENDED) return MPL_ENDED;
  if (f.broken) return MPL_BAD_FILE;
  if (f.heap.empty()) {
    f.flags |= MIDI_FILE_ENDED;
    return MPL_ENDED;
  }
  const uint32_t index = f.heap.front();
  MidiTrack& t = f.tracks[index];
  const uint64_t tick = next_tick(t);
  // Nothing has been consumed yet, so a later call with a higher limit gets the same event.
  if (tick >= limit) return MPL_AT_LIMIT;
  std::pop_heap(f.heap.begin(), f.heap.end(), Later{&f.tracks});
  f.heap.pop_back();

  t.pos += t.next_delta_bytes;
  t.left -= t.next_delta_bytes;
  // With at least 3 bytes left, the reads of p[0] to p[2] below stay inside the track.
  if (t.left < 3) return fail(f);
  t.tick = tick;
  e = MidiEvent{};
  // The delta is relative to the previous merged event, not to this track: an event at tick 100
  // after the merge stood at 60 gets 40.
  e.delta = uint32_t(tick - f.current_tick);
  f.current_tick = tick;

  const uint8_t* p = f.image.data() + t.pos;
  const uint8_t status = p[0];
  size_t used;
  if (status < 0x80) {  // running status: this byte is the first data byte
    if (!t.running) return fail(f);
    e.status = t.running;
    e.data1 = p[0];
    used = 1;
    if (two_data_bytes(t.running)) e.data2 = p[used++];
  } else if (status < 0xF0) {
    t.running = status;
    e.status = status;
    e.data1 = p[1];
    used = 2;
    if (two_data_bytes(status)) e.data2 = p[used++];
  } else if (status == 0xFF || status == 0xF0 || status == 0xF7) {
    // Meta and system-exclusive events clear running status, so a data byte right after them makes
    // the file bad.
    t.running = 0;
    e.status = status;
    size_t head = 1;
    if (status == 0xFF) e.data1 = p[head++];
    uint32_t len = 0;
    const size_t vl = mplReadVarLen(p + head, t.left - head, &len);
    if (vl == 0) return fail(f);
    head += vl;
    // The length is checked against what remains after the head, so the data pointer never covers
    // bytes past the track.
    if (len > t.left - head) return fail(f);
    e.length = len;
    e.data = p + head;
    used = head + len;
    if (status == 0xFF && e.data1 == 0x2F) t.flags |= MIDI_TRACK_ENDED;
  } else {
    return fail(f);
  }
  t.pos += used;
  t.left -= used;
  enqueue(f, index);
  return MPL_OK;
}

int mplParseFile(MidiFile& f) {
  const uint8_t* img = f.image.data();
  const size_t size = f.image.size();
  if (size < 8 || std::memcmp(img, "MThd", 4) != 0) return MPL_BAD_FILE;
  const uint32_t header = be32(img + 4);
  // The header must hold format, track count and division (6 bytes) and fit in the image; size is
  // at least 8 here, so size - 8 cannot wrap.
  if (header < 6 || header > size - 8) return MPL_BAD_FILE;
  f.format = be16(img + 8);
  f.track_count = be16(img + 10);
  f.division = be16(img + 12);
  try {
    f.tracks.assign(f.track_count, MidiTrack{});
    f.heap.reserve(f.track_count);
  } catch (const std::bad_alloc&) {
    return MPL_NO_MEMORY;
  }
  // Skips the whole header chunk, which may be longer than 6 bytes.
  size_t pos = 8 + size_t(header);
  for (MidiTrack& t : f.tracks) {
    if (size - pos < 8 || std::memcmp(img + pos, "MTrk", 4) != 0) return MPL_BAD_FILE;
    const uint32_t len = be32(img + pos + 4);
    pos += 8;
    // pos never passes size, so size - pos stays valid on the next track.
    if (len > size - pos) return MPL_BAD_FILE;
    t.offset = uint32_t(pos);
    t.length = len;
    pos += len;
  }
  // The pre-scan merges every event once to check it and find the last tick, and leaves
  // MIDI_FILE_ENDED set until the next mplRewind.
  mplRewind(f);
  MidiEvent e;
  for (;;) {
    const int r = mplNextEvent(f, e, MPL_NO_LIMIT);
    if (r == MPL_ENDED) break;
    if (r != MPL_OK) return r;
    if (e.status == 0xFF && e.data1 == 0x51 && e.length != 3) return MPL_BAD_FILE;
  }
  // After the full merge, current_tick is the tick of the last event.
  f.length = f.current_tick;
  return MPL_OK;
}

int mplReadImage(const uint8_t* bytes, size_t size, std::unique_ptr<MidiFile>& out) {
  size_t start, length;
  if (unwrap_rmid(bytes, size, &start, &length) != MPL_OK) return MPL_BAD_FILE;
  if (length > UINT32_MAX) return MPL_BAD_FILE;  // offsets are 32-bit
  std::unique_ptr<MidiFile> f(new (std::nothrow) MidiFile);
  if (!f) return MPL_NO_MEMORY;
  try {
    f->image.assign(bytes + start, bytes + start + length);
  } catch (const std::bad_alloc&) {
    return MPL_NO_MEMORY;
  }
  const int r = mplParseFile(*f);
  if (r != MPL_OK) return r;
  // out is replaced only after the whole parse has succeeded.
  out = std::move(f);
  return MPL_OK;
}

int mplReadFile(const char* name, std::unique_ptr<MidiFile>& out) {
  if (!name || !*name) return MPL_CANT_OPEN;
  plat::File file;
  if (!file.open(name, plat::File::open_read)) return MPL_CANT_OPEN;
  const int64_t size = file.size();
  if (size < 0) return MPL_CANT_OPEN;
  if (uint64_t(size) > SIZE_MAX / 2) return MPL_NO_MEMORY;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    return MPL_NO_MEMORY;
  }
  size_t got = 0;
  while (got < bytes.size()) {
    const int64_t n = file.read(bytes.data() + got, bytes.size() - got);
    // A read that fails or ends before the file size makes the file bad.
    if (n <= 0) return MPL_BAD_FILE;  // a short read
    got += size_t(n);
  }
  return mplReadImage(bytes.data(), bytes.size(), out);
}

void mplFreeFile(std::unique_ptr<MidiFile>& file) { file.reset(); }

void mplGetInfo(const MidiFile& f, uint32_t* track_count, uint32_t* format, uint32_t* division,
                uint64_t* length) {
  // A null pointer skips that field.
  if (track_count) *track_count = f.track_count;
  if (format) *format = f.format;
  if (division) *division = f.division;
  if (length) *length = f.length;
}
