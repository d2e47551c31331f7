// The MIDI music player: loading, opening and queuing the stream, the done
// callback that keeps the buffers circulating, and the end-of-music message
// that makes the music loop.
#include "sound/midi_player.h"

#include <new>
#include <thread>

#include "platform/sound_log.h"
#include "sound/midi_fill.h"

namespace {

// Seek block sizes include these bytes, so a block of size N holds N - 64 bytes of events: the
// first block of 4096 gives 4032.
constexpr uint32_t kHeaderBytes = 64;       // bytes of a block taken by its header
constexpr uint32_t kSeekBlockFirst = 4096;  // first size of the seek block
// Doubling from 4096 gives 8192, 16384 and then 32768; a seek state that still has no room at
// 32768 drops the block and the open fails.
constexpr uint32_t kSeekBlockMax = 32768;

// The poster is atomic because midiSetMessagePoster may store it while the done callback reads it
// on the stream's thread.
std::atomic<MidiMessagePoster> g_poster{nullptr};
std::atomic<bool> g_warned_no_poster{false};

// Runs inside the done callback with the lock held and passes the state as wparam. Because
// exchange returns the old value, the warning is logged only on the first end without a poster.
void post_music_end(MidiStreamState* s) {
  const MidiMessagePoster poster = g_poster.load();
  if (poster) {
    poster(s->window, MIDI_MUSIC_END_MSG, reinterpret_cast<uintptr_t>(s), 1);
  } else if (!g_warned_no_poster.exchange(true)) {
    plat::sound_log("MIDI music ended but no window message poster is installed: it will not loop");
  }
}

// The free list is a stack linked through each header's next field.
void push_free(MidiStreamState* s, plat::MidiHeader* h) {
  h->next = s->free_list;
  s->free_list = h;
}

plat::MidiHeader* pop_free(MidiStreamState* s) {
  plat::MidiHeader* h = s->free_list;
  if (h) s->free_list = h->next;
  return h;
}

// Waits until the stream has handed back every queued buffer.
void wait_drained(MidiStreamState* s) {
  while (s->outstanding.load() != 0) std::this_thread::yield();
}

// Stops the stream and takes back its buffers: the callback then only puts
// them on the free list. The caller holds the lock and waits for the
// buffers without it.
bool reset_stream_locked(MidiStreamState* s) {
  // The state is set before the reset so that the done callbacks the reset causes only put buffers
  // back instead of refilling them.
  s->state = MPL_STATE_RESETTING;
  const int r = plat::midi_out_reset(s->stream);
  if (r != plat::MIDI_OK) {
    plat::sound_log("MIDI music: resetting the stream failed (%d)", r);
    // On failure the caller does not wait for buffers, and the state stays RESETTING.
    return false;
  }
  return true;
}

void unprepare_all(MidiStreamState* s) {
  for (uint32_t i = 0; i < s->buffer_count; ++i) plat::midi_unprepare_header(s->stream, &s->headers[i]);
  if (s->seek_block) plat::midi_unprepare_header(s->stream, &s->seek);
}

void close_stream_locked(MidiStreamState* s) {
  const int r = plat::midi_stream_close(s->stream);
  if (r != plat::MIDI_OK) plat::sound_log("MIDI music: closing the stream failed (%d)", r);
  // The handle is cleared even when closing fails, so the next open_and_queue_locked opens a new
  // stream.
  s->stream = nullptr;
}

// Setting the header up again lets a retry after MPL_NO_ROOM start from an empty header over the
// new block.
void setup_seek_header(MidiStreamState* s) {
  s->seek.data = s->seek_block.get();
  s->seek.buffer_length = s->seek_block_size - kHeaderBytes;
  s->seek.bytes_recorded = 0;
  s->seek.flags = 0;
  s->seek.user = reinterpret_cast<uintptr_t>(s);
  s->seek.next = nullptr;
}

// reset frees the old block before the new one is taken. When the allocation fails, the size
// becomes 0, so a later open starts again at kSeekBlockFirst.
bool alloc_seek_block(MidiStreamState* s, uint32_t size) {
  s->seek_block.reset(new (std::nothrow) uint8_t[size - kHeaderBytes]);
  s->seek_block_size = s->seek_block ? size : 0;
  return s->seek_block != nullptr;
}

// Opens the stream when it is closed, queues the seek header and as many
// buffers as the free list holds (fewer when the range ends first).
int open_and_queue_locked(MidiStreamState* s) {
  // outstanding counts the headers the stream holds. Each queued header adds one and each done
  // callback takes one away.
  s->outstanding = 0;
  s->state = MPL_STATE_OPENING;
  if (!s->stream) {
    int r = plat::midi_stream_open(&s->stream, s->device, mplDoneProc, reinterpret_cast<uintptr_t>(s));
    if (r != plat::MIDI_OK) {
      s->stream = nullptr;
      return r;
    }
    // When the time division cannot be set, the new stream is closed so that the next call opens a
    // fresh one.
    if (plat::midi_stream_set_property(s->stream, plat::MidiProp::TimeDiv, s->division) != plat::MIDI_OK) {
      close_stream_locked(s);
      return MCIERR_DEVICE_NOT_READY;
    }
  }

  if (!s->seek_block && !alloc_seek_block(s, kSeekBlockFirst)) return MCIERR_OUT_OF_MEMORY;
  for (;;) {
    setup_seek_header(s);
    const int r = mplBuildSeekState(*s->file, s->start, s->seek);
    if (r == MPL_OK) break;
    // On no room the block doubles (4096 to 8192) and the seek state is rebuilt from scratch. Any
    // other error, or no room at kSeekBlockMax, frees the block.
    if (r == MPL_NO_ROOM && s->seek_block_size < kSeekBlockMax) {
      if (!alloc_seek_block(s, s->seek_block_size * 2)) return MCIERR_OUT_OF_MEMORY;
      continue;
    }
    s->seek_block.reset();
    s->seek_block_size = 0;
    return mplMapError(r);
  }
  if (plat::midi_prepare_header(s->stream, &s->seek) != plat::MIDI_OK) return MCIERR_DEVICE_NOT_READY;
  // The count is raised before the stream gets the header and lowered again if the stream refuses
  // it, so it matches what the stream holds.
  ++s->outstanding;
  if (plat::midi_stream_out(s->stream, &s->seek) != plat::MIDI_OK) {
    --s->outstanding;
    return MCIERR_DEVICE_NOT_READY;
  }
  // The flag is cleared so that the callbacks refill buffers until mplFillBuffer reports
  // MPL_ENDED.
  s->flags &= ~MPL_FLAG_END_QUEUED;

  // Buffers stop going out when the free list is empty or the end is queued; buffers not used stay
  // on the free list. A header that fails goes back on the list.
  while (plat::MidiHeader* h = pop_free(s)) {
    const int filled = mplFillBuffer(*s->file, *h, s->end);
    if (filled != MPL_OK && filled != MPL_ENDED) {
      push_free(s, h);
      return mplMapError(filled);
    }
    int r = plat::midi_prepare_header(s->stream, h);
    if (r == plat::MIDI_OK) {
      ++s->outstanding;
      r = plat::midi_stream_out(s->stream, h);
      if (r != plat::MIDI_OK) --s->outstanding;
    }
    if (r != plat::MIDI_OK) {
      push_free(s, h);
      // Prepare or queue failures return the platform code unmapped; merge failures go through
      // mplMapError.
      return r;
    }
    if (filled == MPL_ENDED) {
      s->flags |= MPL_FLAG_END_QUEUED;
      break;
    }
  }
  return 0;
}

}  // namespace

void midiSetMessagePoster(MidiMessagePoster poster) { g_poster.store(poster); }

int mplMapError(int code) {
  switch (code) {
    case 0:
      return 0;
    case MPL_BAD_FILE:
    case MPL_CANT_OPEN:
    case 4:
      return MCIERR_INVALID_FILE;
    case MPL_NO_MEMORY:
      return MCIERR_OUT_OF_MEMORY;
    // Any code not listed becomes MCIERR_UNSUPPORTED_FUNCTION.
    default:
      return MCIERR_UNSUPPORTED_FUNCTION;
  }
}

// The previous file, list and buffers are dropped and the state returns to EMPTY. One block of
// buffer_count * buffer_bytes bytes (4 * 1024 from the constructor) is taken, at least 1 byte.
// Header i points at offset i * buffer_bytes.
int mplAllocBuffers(MidiStreamState* s) {
  s->state = MPL_STATE_EMPTY;
  s->file.reset();
  s->free_list = nullptr;
  s->block.reset();
  s->headers.reset();
  const size_t bytes = size_t(s->buffer_count) * s->buffer_bytes;
  s->block.reset(new (std::nothrow) uint8_t[bytes ? bytes : 1]);
  s->headers.reset(new (std::nothrow) plat::MidiHeader[s->buffer_count ? s->buffer_count : 1]);
  if (!s->block || !s->headers) {
    s->block.reset();
    s->headers.reset();
    return MCIERR_OUT_OF_MEMORY;
  }
  for (uint32_t i = 0; i < s->buffer_count; ++i) {
    plat::MidiHeader& h = s->headers[i];
    h = plat::MidiHeader{};
    h.data = s->block.get() + size_t(i) * s->buffer_bytes;
    h.buffer_length = s->buffer_bytes;
    h.user = reinterpret_cast<uintptr_t>(s);
    // Pushing reverses the order, so the last header is popped first.
    push_free(s, &h);
  }
  return 0;
}

void mplFreeBuffers(MidiStreamState* s) {
  // The list is cleared before the headers it points into are freed.
  s->free_list = nullptr;
  s->headers.reset();
  s->block.reset();
  s->seek_block.reset();
  s->seek_block_size = 0;
}

int mplLoad(MidiStreamState* s) {
  if (s->state != MPL_STATE_EMPTY) return MCIERR_UNSUPPORTED_FUNCTION;
  std::unique_ptr<MidiFile> file;
  // The file is read without the lock; only storing it and its info happens under the lock.
  const int r = mplReadFile(s->file_name, file);
  if (r != MPL_OK) return mplMapError(r);
  std::lock_guard<std::mutex> lock(s->lock);
  s->file = std::move(file);
  mplGetInfo(*s->file, &s->track_count, nullptr, &s->division, &s->length);
  s->state = MPL_STATE_LOADED;
  return 0;
}

int mplOpenAndQueue(MidiStreamState* s, uint64_t start, uint64_t end) {
  // The reset happens under the lock and the wait without it, because the done callbacks that hand
  // buffers back take the same lock.
  bool drain = false;
  {
    std::lock_guard<std::mutex> lock(s->lock);
    const int st = s->state;
    if (st != MPL_STATE_LOADED && st != MPL_STATE_QUEUED) return MCIERR_UNSUPPORTED_FUNCTION;
    s->start = start;
    s->end = end;
    if (s->stream) drain = reset_stream_locked(s);
  }
  if (drain) wait_drained(s);
  std::lock_guard<std::mutex> lock(s->lock);
  const int r = open_and_queue_locked(s);
  // A failed open leaves LOADED, so a later call can try again.
  s->state = r == 0 ? MPL_STATE_QUEUED : MPL_STATE_LOADED;
  return r;
}

int mplRestart(MidiStreamState* s) {
  std::lock_guard<std::mutex> lock(s->lock);
  if (s->state != MPL_STATE_QUEUED) return MCIERR_UNSUPPORTED_FUNCTION;
  // The state is set to PLAYING before the restart and goes back to QUEUED if the restart fails.
  s->state = MPL_STATE_PLAYING;
  const int r = plat::midi_stream_restart(s->stream);
  if (r != plat::MIDI_OK) s->state = MPL_STATE_QUEUED;
  return r;
}

int mplClose(MidiStreamState* s) {
  std::lock_guard<std::mutex> lock(s->lock);
  if (s->state != MPL_STATE_LOADED) return MCIERR_UNSUPPORTED_FUNCTION;
  s->file.reset();
  if (s->stream) {
    unprepare_all(s);
    close_stream_locked(s);
  }
  s->state = MPL_STATE_EMPTY;
  return 0;
}

void mplDoneProc(plat::MidiStream* stream, uint32_t msg, uintptr_t instance, plat::MidiHeader* h,
                 uintptr_t reserved) {
  // The state is found through the header's user field, which mplAllocBuffers and
  // setup_seek_header set.
  if (msg != plat::MIDI_MSG_DONE || !h) return;
  auto* s = reinterpret_cast<MidiStreamState*>(h->user);
  std::lock_guard<std::mutex> lock(s->lock);
  --s->outstanding;
  // The seek header never joins the free list, because open_and_queue_locked rebuilds it for each
  // play.
  const bool seek = h == &s->seek;
  if (s->state == MPL_STATE_RESETTING) {
    if (!seek) push_free(s, h);
    return;
  }
  // The returned buffer is refilled unless the player is failing or the end is already queued.
  // When requeued, it stays counted and the callback returns.
  if (s->state != MPL_STATE_FAILING && !(s->flags & MPL_FLAG_END_QUEUED)) {
    const int r = mplFillBuffer(*s->file, *h, s->end);
    if (r == MPL_OK || r == MPL_ENDED) {
      if (r == MPL_ENDED) s->flags |= MPL_FLAG_END_QUEUED;
      ++s->outstanding;
      const int out = plat::midi_stream_out(stream, h);
      if (out == plat::MIDI_OK) return;
      --s->outstanding;
      plat::sound_log("MIDI music: queuing a buffer failed (%d)", out);
    } else {
      plat::sound_log("MIDI music: refilling a buffer failed (%d)", r);
    }
    // FAILING stops later buffers from being refilled, so the stream winds down.
    s->state = MPL_STATE_FAILING;
  }
  // Ending (or failing): the buffer rests; the last one closes the stream.
  if (!seek) push_free(s, h);
  plat::midi_unprepare_header(stream, h);
  // The last buffer back closes the stream and sets LOADED, which is the state reopen needs. A
  // file of length 0 is not looped.
  if (s->outstanding == 0) {
    close_stream_locked(s);
    s->state = MPL_STATE_LOADED;
    if (s->length > 0)
      post_music_end(s);
    else
      plat::sound_log("MIDI music '%s' has no length: not looped", s->file_name ? s->file_name : "");
  }
}

// ------------------------------------------------------------------ player

MidiPlayer::MidiPlayer(void* window) : window_(window) {
  state_.reset(new (std::nothrow) MidiStreamState);
  if (!state_) return;
  state_->buffer_count = 4;
  state_->buffer_bytes = 1024;
  if (mplAllocBuffers(state_.get()) != 0) {
    plat::sound_log("MIDI music: no memory for the stream buffers; music is off");
    state_.reset();
    return;
  }
  // device_ stays 0 unless a device exists and the mapper's capabilities can be read.
  plat::MidiOutCaps caps;
  if (plat::midi_out_device_count() > 0 && plat::midi_out_caps(plat::MIDI_MAPPER_ID, &caps) == plat::MIDI_OK)
    device_ = plat::MIDI_MAPPER_ID;
  state_->window = window;
}

// The destructor drains like mplOpenAndQueue, then closes any stream still open and frees
// everything.
MidiPlayer::~MidiPlayer() {
  MidiStreamState* s = state_.get();
  if (!s) return;
  bool drain = false;
  {
    std::lock_guard<std::mutex> lock(s->lock);
    if (s->stream) drain = reset_stream_locked(s);
  }
  if (drain) wait_drained(s);
  {
    std::lock_guard<std::mutex> lock(s->lock);
    if (s->stream) {
      unprepare_all(s);
      close_stream_locked(s);
    }
    s->file.reset();
    mplFreeBuffers(s);
  }
}

int MidiPlayer::Play(const char* file_name) {
  MidiStreamState* s = state_.get();
  if (!s) return MCIERR_OUT_OF_MEMORY;
  if (s->state != MPL_STATE_EMPTY) return MCIERR_UNSUPPORTED_FUNCTION;
  // file_name_ owns the characters that the state's file_name points at.
  file_name_ = file_name ? file_name : "";
  s->file_name = file_name_.c_str();
  int r = mplLoad(s);
  if (r != 0) {
    plat::sound_log("MIDI music '%s' cannot be loaded (%d)", s->file_name, r);
    return r;
  }
  r = reopen();
  if (r == 0) r = mplRestart(s);
  if (r != 0) plat::sound_log("MIDI music '%s' cannot be started (%d)", s->file_name, r);
  return r;
}

void MidiPlayer::OnMessage(unsigned msg) {
  if (msg != MIDI_MUSIC_END_MSG || !state_) return;
  int r = reopen();
  if (r == 0) r = mplRestart(state_.get());
  // MCIERR_UNSUPPORTED_FUNCTION is not logged: it comes, for example, from a message that arrives
  // while the state is neither LOADED nor QUEUED.
  if (r != 0 && r != MCIERR_UNSUPPORTED_FUNCTION)
    plat::sound_log("MIDI music '%s' cannot be restarted (%d)", state_->file_name, r);
}

int MidiPlayer::reopen() {
  state_->device = device_;
  // Every reopen plays the whole file, from tick 0 to its length.
  return mplOpenAndQueue(state_.get(), 0, state_->length);
}
