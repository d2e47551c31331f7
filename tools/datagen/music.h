// The game's music: an original looping tune written as a Standard MIDI
// File, format 1 (a conductor track, then melody, chords, pad, bass and
// drums), 24 bars of 4/4 at 96 beats per minute: one minute per loop.
#pragma once
#include "tools/datagen/bytes.h"

namespace datagen {

constexpr int kTicksPerQuarter = 480;
constexpr int kMusicBars = 24;
constexpr int kMusicTempo = 625000;  // microseconds per quarter note (96 bpm)

Bytes composeMusic();

}  // namespace datagen
