// The default MIDI sink: a FluidSynth synthesizer with a General MIDI sound
// font, pulled by the sound device's mixer as one of its sources. The
// synthesizer is made once per device and sound font and shared by every
// stream; without a sound font or a device the sink is silent, which is
// logged once per cause.
//
// The sound font loads on a thread of its own, once the window has shown
// its first frame (large fonts take a second to read and much memory, and
// start-up waits for neither); streams hold their clocks until it is
// loaded, so the music starts from its beginning then. A load still running
// when the synthesizer goes is cut short.
#include <fluidsynth.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "platform/first_frame.h"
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

// The flag that cuts short the sound font load running on this thread.
thread_local const std::atomic<bool>* t_cancel = nullptr;

// The synthesizer's complaints, except those about a load being cut short.
void fluid_log(int level, const char* message, void*) {
  if (t_cancel && t_cancel->load()) return;
  sound_log("synthesizer: %s", message);
}

// Each cause is logged once per process.
std::mutex g_log_mutex;
std::set<std::string> g_logged;
void log_once(const std::string& key, const std::string& text) {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  if (g_logged.insert(key).second) sound_log("%s", text.c_str());
}

// How long a load waits for the window's first frame at most.
constexpr std::chrono::milliseconds kFirstFrameWait{2000};

// The sound font's file, read through FluidSynth's file callbacks so that a
// load can be cut short: reads come in slices and fail once the flag of the
// thread that opened the file is set.
struct FontFile {
  std::FILE* file;
  const std::atomic<bool>* cancel;
};

// The name the font is loaded under: only font_open knows it, so that a
// load cut short is not taken up again by FluidSynth's own loader.
const char kFontPrefix[] = "vantrel-font:";

void* font_open(const char* name) {
  if (std::strncmp(name, kFontPrefix, sizeof kFontPrefix - 1) != 0) return nullptr;
  std::FILE* f = std::fopen(name + sizeof kFontPrefix - 1, "rb");
  return f ? new FontFile{f, t_cancel} : nullptr;
}

int font_read(void* buf, fluid_long_long_t count, void* handle) {
  auto* h = static_cast<FontFile*>(handle);
  auto* out = static_cast<char*>(buf);
  constexpr fluid_long_long_t kSlice = 1 << 22;
  while (count > 0) {
    if (h->cancel && h->cancel->load(std::memory_order_relaxed)) return FLUID_FAILED;
    const size_t n = size_t(std::min(count, kSlice));
    if (std::fread(out, 1, n, h->file) != n) return FLUID_FAILED;
    out += n;
    count -= fluid_long_long_t(n);
  }
  return FLUID_OK;
}

int font_seek(void* handle, fluid_long_long_t offset, int origin) {
  return ::fseeko(static_cast<FontFile*>(handle)->file, off_t(offset), origin) == 0 ? FLUID_OK : FLUID_FAILED;
}

fluid_long_long_t font_tell(void* handle) { return ::ftello(static_cast<FontFile*>(handle)->file); }

int font_close(void* handle) {
  auto* h = static_cast<FontFile*>(handle);
  const int r = std::fclose(h->file) == 0 ? FLUID_OK : FLUID_FAILED;
  delete h;
  return r;
}

class SilentSink final : public MidiSink {
 public:
  void short_msg(uint32_t, const MidiTime&) override {}
  void long_msg(const uint8_t*, size_t, const MidiTime&) override {}
  void silence(const MidiTime&) override {}
};

// One synthesizer rendering into a mixer, its sound font loaded by a thread
// of its own.
class FluidEngine final : public MixSource {
 public:
  FluidEngine(std::shared_ptr<Mixer> mixer, const std::string& font) : mixer_(std::move(mixer)), font_(font) {
    settings_ = new_fluid_settings();
    if (settings_) {
      fluid_settings_setnum(settings_, "synth.sample-rate", double(mixer_->rate()));
      fluid_settings_setint(settings_, "synth.threadsafe-api", 1);
      synth_ = new_fluid_synth(settings_);
    }
    if (!synth_) {
      fail();
      return;
    }
    if (fluid_sfloader_t* loader = new_fluid_defsfloader(settings_)) {
      fluid_sfloader_set_callbacks(loader, font_open, font_read, font_seek, font_tell, font_close);
      fluid_synth_add_sfloader(synth_, loader);
    }
    try {
      loader_ = std::thread([this] { load(true); });
    } catch (const std::system_error&) {
      load(false);  // no thread: load here, at once
    }
  }
  ~FluidEngine() override {
    cancel_ = true;
    if (loader_.joinable()) loader_.join();
    mixer_->detach_source(this);
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
  }
  // The load has ended, well or not.
  bool ready() const { return state_.load(std::memory_order_acquire) != kLoading; }
  bool ok() const { return state_.load(std::memory_order_acquire) == kOk; }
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
  enum State { kLoading, kOk, kFailed };

  void load(bool after_first_frame) {
    if (after_first_frame) detail::wait_first_frame(kFirstFrameWait, cancel_);
    t_cancel = &cancel_;
    const bool loaded = !cancel_ && fluid_synth_sfload(synth_, (kFontPrefix + font_).c_str(), 1) != FLUID_FAILED;
    t_cancel = nullptr;
    if (!loaded) {
      if (!cancel_) log_once("badfont:" + font_, "cannot load the sound font " + font_ + "; music is silent");
      fail();
      return;
    }
    mixer_->attach_source(this);
    state_.store(kOk, std::memory_order_release);
  }

  void fail() { state_.store(kFailed, std::memory_order_release); }

  static constexpr size_t kBlock = 512;
  std::shared_ptr<Mixer> mixer_;
  std::string font_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  std::atomic<int> state_{kLoading};
  std::atomic<bool> cancel_{false};
  std::thread loader_;
  float left_[kBlock];
  float right_[kBlock];
};

class FluidSink final : public MidiSink {
 public:
  explicit FluidSink(std::shared_ptr<FluidEngine> e) : e_(std::move(e)) {}

  // Until its sound font is loaded (and for good when that failed) the
  // synthesizer plays nothing and is not touched.
  bool ready() const override { return e_->ready(); }

  void short_msg(uint32_t msg, const MidiTime&) override {
    if (!e_->ok()) return;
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
    if (!e_->ok() || bytes < 3 || data[0] != 0xF0 || data[bytes - 1] != 0xF7) return;
    fluid_synth_sysex(e_->synth(), reinterpret_cast<const char*>(data + 1), int(bytes - 2),
                      nullptr, nullptr, nullptr, 0);
  }

  void silence(const MidiTime&) override {
    if (!e_->ok()) return;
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
  std::string configured_font;  // from midi_set_soundfont
};
Defaults& defaults() {
  static Defaults d;
  return d;
}


}  // namespace

std::string midi_find_soundfont() {
  if (has_env("VANTREL_SOUNDFONT")) {
    const std::string p = get_env("VANTREL_SOUNDFONT");
    if (!p.empty()) return is_file(p) ? p : std::string();
  }
  std::string configured;
  {
    Defaults& d = defaults();
    std::lock_guard<std::mutex> lock(d.mutex);
    configured = d.configured_font;
  }
  if (!configured.empty()) return is_file(configured) ? configured : std::string();
  for (const char* p : kDefaultFonts)
    if (is_file(p)) return p;
  return {};
}

void midi_set_soundfont(const std::string& path) {
  Defaults& d = defaults();
  std::lock_guard<std::mutex> lock(d.mutex);
  d.configured_font = path;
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
  std::shared_ptr<FluidEngine> old;  // freed outside the lock
  std::lock_guard<std::mutex> lock(d.mutex);
  if (font.empty()) {
    std::string asked = get_env("VANTREL_SOUNDFONT");
    if (asked.empty()) asked = d.configured_font;
    log_once("nofont:" + asked, asked.empty() ? "no General MIDI sound font found (set VANTREL_SOUNDFONT); music is silent"
                                              : "sound font " + asked + " not found; music is silent");
    return std::make_shared<SilentSink>();
  }
  if (!d.mixer) {
    log_once("nodevice", "no sound device for MIDI output; music is silent");
    return std::make_shared<SilentSink>();
  }
  // A new font, or a load that failed (tried again), makes a new engine.
  if (!d.engine || d.engine_font != font || (d.engine->ready() && !d.engine->ok())) {
    old = std::move(d.engine);
    d.engine = std::make_shared<FluidEngine>(d.mixer, font);
    d.engine_font = font;
  }
  return std::make_shared<FluidSink>(d.engine);
}

}  // namespace plat
