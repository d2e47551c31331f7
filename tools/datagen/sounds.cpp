// Sound synthesis: bell-like partials with exponential decay, mixed, given
// a little echo, normalised and faded at both ends.
#include "tools/datagen/sounds.h"

#include <algorithm>
#include <cmath>

#include "tools/datagen/raster.h"

namespace datagen {

namespace {

constexpr float kPi = 3.14159265f;

// Converts a MIDI note number to hertz in equal temperament, with note 69 at 440 Hz; for example,
// 72 gives 440 * 2^(3/12) ≈ 523.3 Hz.
float noteHz(int midi) { return 440.f * std::pow(2.f, (midi - 69) / 12.f); }

// Adds one struck note: a sine with a soft second and third partial.
void addNote(std::vector<float>& out, float startSec, int midi, float lengthSec, float level, float decay,
             float brightness = 0.35f) {
  // Start and length are truncated to whole samples; for example, 0.07 s at 22050 Hz is 1543.5,
  // which becomes 1543.
  const size_t start = static_cast<size_t>(startSec * kSampleRate);
  const size_t n = static_cast<size_t>(lengthSec * kSampleRate);
  // The buffer only grows, so a later note that overlaps earlier ones is summed onto them rather
  // than replacing them.
  if (out.size() < start + n) out.resize(start + n, 0.f);
  const float f = noteHz(midi);
  for (size_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kSampleRate;
    // The linear attack over 4 ms and release over the last 30 ms bring the envelope to zero at
    // both ends of the note.
    float attack = std::min(1.f, t / 0.004f);
    float release = std::min(1.f, (lengthSec - t) / 0.03f);
    float env = attack * release * std::exp(-t * decay);
    // The second and third partials decay two and three times faster than the fundamental, so the
    // tone gets purer as it rings.
    float s = std::sin(2 * kPi * f * t) + brightness * std::sin(2 * kPi * 2 * f * t) * std::exp(-t * decay * 2) +
              0.12f * std::sin(2 * kPi * 3 * f * t) * std::exp(-t * decay * 3);
    out[start + i] += level * env * s;
  }
}

// Forward in-place feedback: s[i - d] already holds earlier repeats, so each repeat recurs scaled
// by feedback again (0.25, then 0.0625, and so on); the three added delays give the tail room.
void echo(std::vector<float>& s, float delaySec, float feedback) {
  const size_t d = static_cast<size_t>(delaySec * kSampleRate);
  s.resize(s.size() + d * 3, 0.f);
  for (size_t i = d; i < s.size(); ++i) s[i] += s[i - d] * feedback;
}

void finish(std::vector<float>& s, float peak) {
  float m = 0;
  for (float v : s) m = std::max(m, std::fabs(v));
  // Scales so the largest absolute sample equals peak; an all-zero buffer is left untouched.
  if (m > 0)
    for (float& v : s) v *= peak / m;
  // The fade is at most 10 ms (220 samples) and never more than half the buffer; the very last
  // sample is multiplied by 0.
  const size_t fade = std::min<size_t>(s.size() / 2, kSampleRate / 100);
  for (size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / fade;
}

}  // namespace

Bytes encodeWav(const std::vector<float>& samples, int rate) {
  ByteWriter w;
  // Two bytes per sample, because the output is 16-bit mono.
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  w.text("RIFF");
  // The RIFF size counts everything after this field: 4 for "WAVE", 8 + 16 for the fmt chunk, 8
  // for the data header, then the data.
  w.le32(4 + 8 + 16 + 8 + dataBytes);
  w.text("WAVE");
  w.text("fmt ");
  w.le32(16);
  w.le16(1);         // PCM
  w.le16(1);         // mono
  w.le32(rate);
  w.le32(rate * 2);  // bytes per second
  w.le16(2);         // block align
  w.le16(16);        // bits per sample
  w.text("data");
  w.le32(dataBytes);
  for (float v : samples) {
    // Clamping before scaling by 32767 keeps full scale inside int16, so -1 becomes -32767; the
    // mask keeps the two's-complement low 16 bits.
    long q = std::lround(std::clamp(v, -1.f, 1.f) * 32767.f);
    w.le16(static_cast<uint32_t>(static_cast<int16_t>(q)) & 0xFFFF);
  }
  return w.take();
}

std::vector<float> synthClick() {
  // 0.05 s is 1102.5 samples, truncated to 1102.
  std::vector<float> s(static_cast<size_t>(0.05f * kSampleRate));
  // A fixed seed makes the click come out the same on every run.
  Rng rng(42);
  for (size_t i = 0; i < s.size(); ++i) {
    float t = static_cast<float>(i) / kSampleRate;
    // The phase (1800 - 6000t)t gives an instantaneous frequency of 1800 - 12000t, falling from
    // 1800 Hz to 1200 Hz over the 50 ms.
    float tone = std::sin(2 * kPi * (1800.f - 6000.f * t) * t) * std::exp(-t * 140.f);
    // A noise burst in -1..1 that dies far faster than the tone (rate 900 against 140), so it only
    // shapes the onset.
    float tick = (rng.unit() * 2 - 1) * std::exp(-t * 900.f) * 0.5f;
    s[i] = tone + tick;
  }
  finish(s, 0.55f);
  return s;
}

std::vector<float> synthStart() {
  std::vector<float> s;
  const int notes[] = {72, 76, 79, 84};  // C E G C
  // Notes start 70 ms apart but last 0.45 s each, so they ring over each other; the last one is
  // louder.
  for (int i = 0; i < 4; ++i) addNote(s, i * 0.07f, notes[i], 0.45f, i == 3 ? 1.f : 0.8f, 7.f);
  echo(s, 0.11f, 0.25f);
  finish(s, 0.6f);
  return s;
}

std::vector<float> synthGameOver() {
  std::vector<float> s;
  const int notes[] = {67, 63, 60, 55};  // G Eb C G: a sigh downwards
  for (int i = 0; i < 4; ++i) addNote(s, i * 0.2f, notes[i], i == 3 ? 0.9f : 0.5f, 0.8f, 3.5f, 0.2f);
  // An extra low note enters at 0.6 s, under the last two notes of the phrase.
  addNote(s, 0.6f, 51, 0.9f, 0.4f, 3.f, 0.1f);
  echo(s, 0.16f, 0.3f);
  finish(s, 0.6f);
  return s;
}

std::vector<float> synthGameWin() {
  std::vector<float> s;
  const int run[] = {72, 76, 79, 84, 79, 84};
  for (int i = 0; i < 6; ++i) addNote(s, i * 0.08f, run[i], 0.3f, 0.7f, 8.f);
  // All six chord notes start at 0.5 s, just after the run's last note at 0.4 s; those at 72 and
  // above are louder.
  for (int m : {60, 64, 67, 72, 76, 79}) addNote(s, 0.5f, m, 1.3f, m >= 72 ? 0.55f : 0.45f, 2.2f, 0.3f);
  echo(s, 0.13f, 0.3f);
  finish(s, 0.65f);
  return s;
}

}  // namespace datagen
