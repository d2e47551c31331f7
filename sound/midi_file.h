// Standard MIDI Files in memory: reading a file (plain or wrapped in a RIFF
// "RMID" file), checking its chunks, and merging its tracks on the fly into
// one stream of events in time order.
//
// Every read is bounded by the file image: a chunk, an event or a length
// that runs past its end makes the file bad, never a read past the buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Results of the file functions.
enum : int {
  MPL_OK = 0,
  MPL_BAD_FILE = 1,
  MPL_NO_MEMORY = 2,
  MPL_CANT_OPEN = 3,
  MPL_ENDED = 11,      // every track has ended
  MPL_AT_LIMIT = 12,   // the next event lies at or after the limit tick
};

// A tick beyond every event: merge without a limit.
constexpr uint64_t MPL_NO_LIMIT = ~uint64_t(0);

// MidiFile::flags
enum : uint32_t {
  MIDI_FILE_ENDED = 0x1,      // every track has ended (or the range end was met)
  MIDI_FILE_F0_PREFIX = 0x2,  // the next piece of the pending long message starts with F0
};

// MidiTrack::flags
enum : uint32_t {
  MIDI_TRACK_ENDED = 0x1,  // its end-of-track event was read
};

struct MidiTrack {
  uint32_t offset = 0;  // data offset from the start of the image
  uint32_t length = 0;  // bytes of track data
  uint64_t tick = 0;    // absolute tick of its last event read
  size_t pos = 0;       // read position in the image
  size_t left = 0;      // bytes left from pos
  uint8_t running = 0;  // running status, 0 = none
  uint32_t flags = 0;
  // The next delta, read ahead without consuming it.
  uint32_t next_delta = 0;
  uint32_t next_delta_bytes = 0;
};

struct MidiEvent {
  uint32_t delta = 0;   // ticks since the previous merged event
  uint8_t status = 0;
  uint8_t data1 = 0;    // first data byte, or the meta type
  uint8_t data2 = 0;
  uint32_t length = 0;  // data bytes of meta and system-exclusive events
  const uint8_t* data = nullptr;
};

struct MidiFile {
  std::vector<uint8_t> image;  // the MIDI data ("MThd" onwards)
  uint64_t current_tick = 0;   // tick of the last event taken from the merge
  uint64_t length = 0;         // tick of the file's last event (pre-scan)
  uint32_t format = 0, track_count = 0, division = 0;
  uint32_t flags = 0;
  // The pending long message: type word (0 = none), bytes still to write
  // and where they are.
  uint32_t long_type = 0;
  uint32_t long_left = 0;
  const uint8_t* long_data = nullptr;
  // Ticks of dropped events not yet given to an event in a buffer.
  uint64_t carried_delta = 0;
  bool broken = false;  // the merge met bad data; every later call fails
  std::vector<MidiTrack> tracks;
  std::vector<uint32_t> heap;  // tracks still running, soonest next event first
};

// Reads a variable-length quantity of at most 4 bytes from `avail` bytes:
// the bytes used, or 0 when it runs past them or is longer than 4 bytes.
size_t mplReadVarLen(const uint8_t* bytes, size_t avail, uint32_t* value);

// Reads and parses a MIDI file: MPL_OK, MPL_BAD_FILE, MPL_NO_MEMORY or
// MPL_CANT_OPEN. `out` is set only on success.
int mplReadFile(const char* name, std::unique_ptr<MidiFile>& out);
// The same for a file already in memory.
int mplReadImage(const uint8_t* bytes, size_t size, std::unique_ptr<MidiFile>& out);
// Checks the header and the track chunks of file.image and pre-scans the
// events (tempo events must have 3 bytes; the length becomes the last tick).
int mplParseFile(MidiFile& file);
void mplFreeFile(std::unique_ptr<MidiFile>& file);
void mplGetInfo(const MidiFile& file, uint32_t* track_count, uint32_t* format,
                uint32_t* division, uint64_t* length);

// Puts every track back at its start.
void mplRewind(MidiFile& file);
// Takes the next event of the merged tracks: the one at the smallest
// absolute tick, the lower track first on a tie. MPL_OK, MPL_BAD_FILE,
// MPL_ENDED, or MPL_AT_LIMIT when that tick is at or after `limit` (the
// event then stays unread).
int mplNextEvent(MidiFile& file, MidiEvent& event, uint64_t limit);
