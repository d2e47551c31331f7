// Playback channels: ten prioritised channels over the platform sound
// device. A play takes a free channel (or one playing something of lower
// priority), creates a secondary buffer and fills it through the caller's
// fill callback: a sound that fits gets a static buffer filled once, a
// longer one a looping buffer that the streaming thread refills half by
// half. The streaming thread (started by the first play, a pass every
// 50 ms, parked while no channel is busy) also releases finished channels,
// starts queued plays and posts the end-of-play notification.
//
// Locks: the channel lock (recursive) guards the channel table, the pending
// plays and every call on a channel's buffer; the idle lock guards the
// streaming thread's parking. Where both are held the channel lock is taken
// first. The device's mixer never takes either.
#pragma once
#include <cstdint>

#include "platform/sound_device.h"

// A PCM format and length handed to a play.
struct DsFormat {
  uint16_t channels;
  uint32_t rate;         // frames per second
  uint16_t bits;         // 8 (unsigned) or 16 (signed)
  uint64_t totalBytes;   // PCM bytes of the sound, or dsTOTAL_UNKNOWN
  uint32_t bufferBytes;  // size of a streaming buffer
};
// Total of a sound whose length is found only when its fill reaches the end.
constexpr uint64_t dsTOTAL_UNKNOWN = 0x7FFFFFFFFFFFFFFFull;

// Streaming buffers. The streaming thread passes every dsSTREAM_PASS_MS;
// a half is refilled on the first pass after the play cursor has left it,
// so each half must hold well more than one pass of audio or the cursor
// comes back into it before it is refilled.
constexpr uint32_t dsSTREAM_PASS_MS = 50;
constexpr uint32_t dsSTREAM_HALF_MIN_MS = 80;
// The usual size of a decoded (Ogg Vorbis, MP3) sound's streaming buffer.
constexpr uint32_t dsSTREAM_BUFFER_BYTES = 0x8000;
// The streaming buffer of the format's PCM (channels, rate, bits): `nominal`
// bytes, doubled until a half holds at least dsSTREAM_HALF_MIN_MS. Every
// sound kind that streams sizes its buffer here.
uint32_t dsStreamBufferBytes(const DsFormat& format, uint32_t nominal);

// Writes up to `count` bytes of PCM from byte `position` of the sound into
// `dst` and returns the position after them; a result at or beyond the
// total tells the channel that the data has ended.
using DsFillFn = uint64_t (*)(void* context, uint8_t* dst, uint64_t position, uint32_t count, int channel);

// PCM data of a WAVE sound (the first 16 bytes of its format chunk, the
// size and address of its data).
struct WaveInfo {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t rate;
  uint32_t bytesPerSecond;
  uint16_t blockAlign;
  uint16_t bits;
  uint32_t dataBytes;
  const uint8_t* data;
};

constexpr int dsCHANNELS = 10;

// Play flags: from the caller...
enum : uint32_t {
  dsPLAY_LOOP = 0x01,
  dsPLAY_NO_DUPLICATE = 0x02,
  dsPLAY_QUEUE = 0x04,     // queue the play when no channel can be had (WAVE data only)
  dsPLAY_DEFERRED = 0x08,  // the streaming thread creates the buffer
  // ...and set by the channel.
  dsPLAY_STATIC = 0x40,
  dsPLAY_SILENCE_PENDING = 0x80,
};
// Channel state bits.
enum : uint32_t {
  dsSTATE_BUSY = 0x01,
  dsSTATE_SECOND_HALF = 0x04,
  dsSTATE_NOTIFY = 0x08,
  dsSTATE_END_ARMED = 0x10,
  dsSTATE_DEFERRED = 0x20,
};
// Results.
enum : int { dsERR_REFUSED = -1, dsERR_NO_CHANNEL = -4, dsERR_NO_DEVICE = -63 };

// The end-of-play notification: message, results and channel tag.
enum : unsigned { MM_MCINOTIFY = 0x03B9 };
enum : uintptr_t { MCI_NOTIFY_SUCCESSFUL = 1, MCI_NOTIFY_FAILURE = 8 };
constexpr intptr_t dsNOTIFY_TAG = 0x44530000;

// Starts the device for `window` (which receives the notifications). A
// device that cannot be opened is logged; the system then runs silent and
// every play returns dsERR_NO_DEVICE. Returns 0.
int dsInit(void* window);
// Ends the streaming thread, drops the pending plays, releases every
// buffer and the device.
void dsShutdown();
// Starts a play on a channel of first..last (see the flags); the channel
// number, or dsERR_REFUSED (duplicate, too many of one sound, or queued),
// dsERR_NO_CHANNEL or dsERR_NO_DEVICE. A channel whose buffer cannot be
// created is returned but stays free.
int dsPlayChannel(const DsFormat* format, uint8_t priority, uint32_t flags, int32_t volume, int32_t pan,
                  int first, int last, DsFillFn fill, void* context);
// The same for WAVE data, with two seconds of audio as streaming buffer
// (grown by dsStreamBufferBytes where that is too little).
int dsPlayStatic(const WaveInfo* wave, uint8_t priority, uint32_t flags, int32_t volume, int32_t pan,
                 int first, int last);
// The fill of WAVE data (context: a WaveInfo); never reads past the data,
// and a request beyond it is completed with silence.
uint64_t dsStaticFill(void* context, uint8_t* dst, uint64_t position, uint32_t count, int channel);
// Stops and frees a busy channel, without a notification.
void dsStopChannel(int channel);
// Volume of a busy channel: 0, dsERR_NO_CHANNEL, dsERR_NO_DEVICE, or the
// device's error (which is reported).
int dsSetChannelVolume(int channel, int32_t volume);
// Whether a channel is busy: 0, dsERR_NO_CHANNEL or dsERR_NO_DEVICE.
int dsChannelStatus(int channel, int* busy);
// Asks for a notification when the play on a busy channel ends.
int dsNotifyChannel(int channel);
// Whether buffers created from now on stay audible without the focus.
void dsSetGlobalFocus(int flag);

// Posting of window messages, installed by the application (none by
// default: the notifications are then dropped).
using SndNotifyPoster = void (*)(void* window, unsigned message, uintptr_t wParam, intptr_t lParam);
void sndSetNotifyPoster(SndNotifyPoster poster);

// Device configuration used by the next dsInit (the SDL backend by default).
void dsSetDeviceConfig(const plat::SoundDeviceConfig& config);
// The open device, or null.
plat::SoundDevice* dsDevice();

// Test hooks. With manual streaming on, no streaming thread is started and
// the caller drives the passes with dsStreamPass (which returns true when
// the pass found nothing to do).
void dsSetManualStreaming(bool on);
bool dsStreamPass();
// Whether the streaming thread exists, and whether it is parked.
bool dsStreamThreadRunning();
bool dsStreamThreadParked();
// Passes the streaming thread has begun (counted under the channel lock,
// so a call that takes the lock after seeing the count go up runs after
// that pass).
uint64_t dsStreamPassCount();
// A copy of a channel's record fields (under the channel lock).
struct DsChannelInfo {
  uint32_t state, flags, bufferBytes, endPosition;
  uint64_t sourcePosition;
  int32_t volume, pan;
  uint8_t priority;
  const void* identity;
  bool hasBuffer;
};
int dsChannelInfo(int channel, DsChannelInfo* out);
// Number of queued plays.
int dsPendingCount();
