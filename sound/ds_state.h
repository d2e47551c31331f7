// Shared state of the playback channels and the streaming thread (private
// to the channel code).
#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "sound/ds.h"

struct DsChannel {
  uint32_t state = 0;
  uint32_t flags = 0;
  std::unique_ptr<plat::SoundBuffer> buffer;
  uint32_t bufferBytes = 0;
  uint32_t endPosition = 0;
  const void* identity = nullptr;
  uint64_t sourcePosition = 0;
  int32_t volume = 0;
  int32_t pan = 0;
  uint8_t priority = 0;
  DsFormat format{};
  DsFillFn fill = nullptr;
  void* context = nullptr;
  uint32_t lastPlayPosition = 0;
  uint32_t equalCount = 0;
  // Bytes written into a streaming buffer since its creation, and the
  // count at which the data of a one-shot play ends (64-bit, so a long run
  // never wraps): played frames reaching it end the play even when the
  // passes missed the cursor crossing the end position.
  uint64_t streamWritten = 0;
  uint64_t streamEnd = UINT64_MAX;
};

// A queued play of WAVE data.
struct DsPendingPlay {
  DsPendingPlay* next;
  const WaveInfo* context;
  uint32_t flags;
  int32_t volume, pan;
  int32_t first, last;
  uint8_t priority;
};

constexpr uint32_t dsEND_UNKNOWN = 0x7FFFFFFF;

struct DsState {
  std::unique_ptr<plat::SoundDevice> device;
  plat::SoundDeviceConfig config;
  void* window = nullptr;
  DsChannel channels[dsCHANNELS];
  DsPendingPlay* pending = nullptr;
  int globalFocus = 0;

  std::recursive_mutex channelLock;

  std::mutex idleLock;
  std::condition_variable idleWake;
  int idle = 0;          // the thread is parked (or about to park)
  uint64_t kicks = 0;    // plays since the thread last looked
  bool stop = false;     // shutdown asks the thread to end
  std::atomic<uint64_t> passes{0};  // passes the thread has begun
  std::thread thread;
  bool manualStreaming = false;
};

DsState& dsState();

// Under the channel lock: creates the channel's buffer, fills and starts it.
int dsCreateBuffer(const DsFormat& format, int n, DsChannel& channel, DsFillFn fill, void* context);
// Under the channel lock: stops and frees the buffer and clears the record.
void dsClearChannel(DsChannel& channel);
// Under the channel lock: one pass over the channels; true when idle.
bool dsRunPass();
// Posts the notification of channel n.
void dsPost(uintptr_t result, int n);
// The streaming thread's procedure: a pass every 50 ms, parked while a
// pass finds nothing to do, until dsEndThread asks it to end.
void dsStreamThread();
// Starts the streaming thread (channel lock held); false on failure.
bool dsStartThread();
// Ends the streaming thread (no lock held) and waits for it.
void dsEndThread();
