// The MIDI music player: plays one MIDI file through a MIDI output stream,
// four buffers of 1024 bytes circulating between the player and the
// stream. The stream's done callback (on the stream's own thread) refills
// each buffer as it comes back; once the file's end has been queued and the
// last buffer is back, the callback closes the stream and posts
// MIDI_MUSIC_END_MSG to the player's window. Handing that message to
// MidiPlayer::OnMessage plays the file again from the start, so the music
// loops.
//
// Results are 0 or an MCI-style error code (MCIERR_*), or a code of the MIDI
// output (plat::MIDI_ERR_*) when opening the stream fails.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/midi_out.h"
#include "sound/midi_file.h"

// The message posted to the window when the music has played to its end.
constexpr unsigned MIDI_MUSIC_END_MSG = 0x400 + 20;  // 1044

enum : int {
  MCIERR_OUT_OF_MEMORY = 264,
  MCIERR_UNSUPPORTED_FUNCTION = 274,
  MCIERR_DEVICE_NOT_READY = 276,
  MCIERR_INVALID_FILE = 296,
};

// Posts a message to a window; installed by the application's window layer.
// Called on the MIDI stream's thread with the player's lock held: it must
// only queue the message, never call back into the player.
using MidiMessagePoster = void (*)(void* window, unsigned msg, uintptr_t wparam, intptr_t lparam);
void midiSetMessagePoster(MidiMessagePoster poster);

// Player states.
enum : int {
  MPL_STATE_EMPTY = 0,
  MPL_STATE_LOADED = 1,
  MPL_STATE_OPENING = 2,
  MPL_STATE_QUEUED = 3,
  MPL_STATE_PLAYING = 4,
  MPL_STATE_FAILING = 6,
  MPL_STATE_RESETTING = 7,
};

// MidiStreamState::flags
enum : uint32_t { MPL_FLAG_END_QUEUED = 0x1 };

// What the player and the stream's done callback share. `lock` is held by
// the callback while it runs and by the owner while it changes the stream,
// never while the owner waits for buffers to come back.
struct MidiStreamState {
  uint32_t buffer_count = 0;
  uint32_t buffer_bytes = 0;
  const char* file_name = nullptr;
  uint32_t device = 0;
  void* window = nullptr;
  std::atomic<int> state{MPL_STATE_EMPTY};
  uint64_t length = 0;
  uint32_t track_count = 0;
  std::unique_ptr<MidiFile> file;
  plat::MidiStream* stream = nullptr;
  uint32_t division = 0;
  // The buffers: one data block, one header per piece.
  std::unique_ptr<uint8_t[]> block;
  std::unique_ptr<plat::MidiHeader[]> headers;
  plat::MidiHeader* free_list = nullptr;
  // The header that starts a play (settings before the start tick).
  plat::MidiHeader seek{};
  std::unique_ptr<uint8_t[]> seek_block;
  uint32_t seek_block_size = 0;
  std::atomic<uint32_t> outstanding{0};
  uint64_t start = 0, end = 0;
  std::atomic<uint32_t> flags{0};
  mutable std::mutex lock;
};

class MidiPlayer {
 public:
  explicit MidiPlayer(void* window);
  ~MidiPlayer();
  MidiPlayer(const MidiPlayer&) = delete;
  MidiPlayer& operator=(const MidiPlayer&) = delete;

  // Loads the file, opens the stream and starts it: 0, or an error code.
  // Works once per player; a second call gives MCIERR_UNSUPPORTED_FUNCTION.
  int Play(const char* file_name);
  // MIDI_MUSIC_END_MSG plays the file again from the start; every other
  // message is ignored.
  void OnMessage(unsigned msg);

  // The shared state (null when its buffers could not be allocated).
  const MidiStreamState* stream_state() const { return state_.get(); }

 private:
  int reopen();

  std::unique_ptr<MidiStreamState> state_;
  uint32_t device_ = 0;
  void* window_ = nullptr;
  std::string file_name_;
};

int mplAllocBuffers(MidiStreamState* s);
void mplFreeBuffers(MidiStreamState* s);
int mplLoad(MidiStreamState* s);
int mplOpenAndQueue(MidiStreamState* s, uint64_t start, uint64_t end);
int mplRestart(MidiStreamState* s);
int mplClose(MidiStreamState* s);
void mplDoneProc(plat::MidiStream* stream, uint32_t msg, uintptr_t instance,
                 plat::MidiHeader* header, uintptr_t reserved);
int mplMapError(int code);
