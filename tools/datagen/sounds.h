// The game's sounds, synthesised: 16-bit mono PCM at 22050 Hz in RIFF WAVE
// files.
#pragma once
#include <vector>

#include "tools/datagen/bytes.h"

namespace datagen {

constexpr int kSampleRate = 22050;

// RIFF WAVE with a 16-byte "fmt " chunk and one "data" chunk.
Bytes encodeWav(const std::vector<float>& samples, int rate = kSampleRate);

std::vector<float> synthClick();     // a short soft tick
std::vector<float> synthStart();     // a rising major arpeggio
std::vector<float> synthGameOver();  // a falling minor phrase
std::vector<float> synthGameWin();   // an arpeggio into a ringing chord

}  // namespace datagen
