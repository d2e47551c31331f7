// The default MIDI sink: a FluidSynth synthesizer with a General MIDI sound
// font, pulled by the sound device's mixer as one of its sources. The
// synthesizer is made once per device and sound font and shared by every
// stream; without a sound font or a device the sink is silent, which is
// logged once per cause.
#include <fluidsynth.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "platform/midi_out.h"
#include "platform/mixer.h"
#include "platform/process.h"
#include "platform/sound_device.h"
#include "platform/sound_log.h"

namespace plat {
namespace {

const char* const kDefaultFonts[] = {
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
};

bool is_file(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void fluid_log(int level, const char* message, void*) { sound_log("synthesizer: %s", message); }

class SilentSink final : public MidiSink {
 public:
  void short_msg(uint32_t, const MidiTime&) override {}
  void long_msg(const uint8_t*, size_t, const MidiTime&) override {}
  void silence(const MidiTime&) override {}
};

// One synthesizer rendering into a mixer.
class FluidEngine final : public MixSource {
 public:
  FluidEngine(std::shared_ptr<Mixer> mixer, const std::string& font) : mixer_(std::move(mixer)) {
    settings_ = new_fluid_settings();
    if (!settings_) return;
    fluid_settings_setnum(settings_, "synth.sample-rate", double(mixer_->rate()));
    fluid_settings_setint(settings_, "synth.threadsafe-api", 1);
    synth_ = new_fluid_synth(settings_);
    if (!synth_) return;
    if (fluid_synth_sfload(synth_, font.c_str(), 1) == FLUID_FAILED) return;
    ok_ = true;
    mixer_->attach_source(this);
  }
  ~FluidEngine() override {
    mixer_->detach_source(this);
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
  }
  bool ok() const { return ok_; }
  const std::shared_ptr<Mixer>& mixer() const { return mixer_; }
  fluid_synth_t* synth() const { return synth_; }

  void render_add(float* stereo, size_t frames, uint32_t) override {
    while (frames > 0) {
      const int n = int(std::min<size_t>(frames, kBlock));
      fluid_synth_write_float(synth_, n, left_, 0, 1, right_, 0, 1);
      for (int k = 0; k < n; ++k) {
        stereo[2 * k] += left_[k] * 32768.0f;
        stereo[2 * k + 1] += right_[k] * 32768.0f;
      }
      stereo += 2 * n;
      frames -= size_t(n);
    }
  }

 private:
  static constexpr size_t kBlock = 512;
  std::shared_ptr<Mixer> mixer_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  bool ok_ = false;
  float left_[kBlock];
  float right_[kBlock];
};

class FluidSink final : public MidiSink {
 public:
  explicit FluidSink(std::shared_ptr<FluidEngine> e) : e_(std::move(e)) {}

  void short_msg(uint32_t msg, const MidiTime&) override {
    fluid_synth_t* s = e_->synth();
    const int status = int(msg & 0xFF), ch = status & 0x0F;
    const int d1 = int(msg >> 8) & 0x7F, d2 = int(msg >> 16) & 0x7F;
    switch (status & 0xF0) {
      case 0x80: fluid_synth_noteoff(s, ch, d1); break;
      case 0x90:
        if (d2)
          fluid_synth_noteon(s, ch, d1, d2);
        else
          fluid_synth_noteoff(s, ch, d1);
        break;
      case 0xA0: fluid_synth_key_pressure(s, ch, d1, d2); break;
      case 0xB0: fluid_synth_cc(s, ch, d1, d2); break;
      case 0xC0: fluid_synth_program_change(s, ch, d1); break;
      case 0xD0: fluid_synth_channel_pressure(s, ch, d1); break;
      case 0xE0: fluid_synth_pitch_bend(s, ch, d1 | d2 << 7); break;
      default: break;  // system messages: nothing to synthesize
    }
  }

  void long_msg(const uint8_t* data, size_t bytes, const MidiTime&) override {
    // The synthesizer takes a SysEx body without its F0 and F7.
    if (bytes < 3 || data[0] != 0xF0 || data[bytes - 1] != 0xF7) return;
    fluid_synth_sysex(e_->synth(), reinterpret_cast<const char*>(data + 1), int(bytes - 2),
                      nullptr, nullptr, nullptr, 0);
  }

  void silence(const MidiTime&) override {
    for (int ch = 0; ch < 16; ++ch) {
      fluid_synth_cc(e_->synth(), ch, 64, 0);  // sustain off
      fluid_synth_all_notes_off(e_->synth(), ch);
    }
  }

 private:
  std::shared_ptr<FluidEngine> e_;
};

struct Defaults {
  std::mutex mutex;
  std::shared_ptr<Mixer> mixer;
  std::shared_ptr<FluidEngine> engine;
  std::string engine_font;
  std::set<std::string> logged;
};
Defaults& defaults() {
  static Defaults d;
  return d;
}

void log_once(Defaults& d, const std::string& key, const std::string& text) {
  if (d.logged.insert(key).second) sound_log("%s", text.c_str());
}

}  // namespace

std::string midi_find_soundfont() {
  if (has_env("VANTREL_SOUNDFONT")) {
    const std::string p = get_env("VANTREL_SOUNDFONT");
    if (!p.empty()) return is_file(p) ? p : std::string();
  }
  for (const char* p : kDefaultFonts)
    if (is_file(p)) return p;
  return {};
}

void midi_use_sound_device(SoundDevice* device) {
  Defaults& d = defaults();
  std::shared_ptr<FluidEngine> old;  // freed outside the lock
  std::lock_guard<std::mutex> lock(d.mutex);
  d.mixer = device ? device->mixer() : nullptr;
  if (d.engine && d.engine->mixer() != d.mixer) old = std::move(d.engine);
}

std::shared_ptr<MidiSink> make_default_midi_sink() {
  static std::once_flag log_set;
  std::call_once(log_set, [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN}) fluid_set_log_function(level, fluid_log, nullptr);
    for (int level : {FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
  });
  Defaults& d = defaults();
  const std::string font = midi_find_soundfont();
  std::lock_guard<std::mutex> lock(d.mutex);
  if (font.empty()) {
    const std::string asked = get_env("VANTREL_SOUNDFONT");
    log_once(d, "nofont:" + asked,
             asked.empty() ? "no General MIDI sound font found (set VANTREL_SOUNDFONT); music is silent"
                           : "sound font " + asked + " not found; music is silent");
    return std::make_shared<SilentSink>();
  }
  if (!d.mixer) {
    log_once(d, "nodevice", "no sound device for MIDI output; music is silent");
    return std::make_shared<SilentSink>();
  }
  if (!d.engine || d.engine_font != font) {
    d.engine.reset();
    auto e = std::make_shared<FluidEngine>(d.mixer, font);
    if (!e->ok()) {
      log_once(d, "badfont:" + font, "cannot load the sound font " + font + "; music is silent");
      return std::make_shared<SilentSink>();
    }
    d.engine = std::move(e);
    d.engine_font = font;
  }
  return std::make_shared<FluidSink>(d.engine);
}

}  // namespace plat
