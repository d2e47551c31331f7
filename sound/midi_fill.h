// The event producer of the MIDI player: turns the merged events of a
// MidiFile into stream buffers (12-byte events: delta, stream id, event
// word), splitting system-exclusive messages across buffers, and builds the
// buffer of controller, program and tempo settings that starts a play in
// the middle of a file.
#pragma once
#include <cstdint>

#include "platform/midi_out.h"
#include "sound/midi_file.h"

// Result of mplBuildSeekState when the header has no room left.
constexpr int MPL_NO_ROOM = 2;

// Controller, program and tempo settings met before a start tick; 0xFF =
// not set.
struct MidiSeekState {
  uint8_t tempo[3];
  uint8_t program[16];
  uint8_t control[16][120];
};

// Fills the header's buffer with the next events before the end tick
// (exclusive): MPL_OK, MPL_ENDED when the end is in this buffer, or an
// error of the merge. A pending long message is continued first. Meta
// events other than tempo are dropped; their ticks go to the next event.
// The buffer that meets the end tick closes with a no-op event at that
// tick, so the stream plays the rest after the last event sent.
int mplFillBuffer(MidiFile& file, plat::MidiHeader& header, uint64_t end);
// Writes the next piece of the pending long message with the delta: 0, or
// 1 when there is no room for a piece and the delta is not 0.
int mplWriteLongChunk(MidiFile& file, uint32_t delta, plat::MidiHeader& header);
// Scans the file up to the start tick and writes the settings met into the
// header as events of delta 0: MPL_OK, MPL_BAD_FILE, MPL_NO_ROOM, or the
// merge's code. Afterwards the merge continues from the start tick.
int mplBuildSeekState(MidiFile& file, uint64_t start, plat::MidiHeader& header);
