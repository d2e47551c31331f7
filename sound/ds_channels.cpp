// Playback channels: device start and end, taking a channel by priority,
// buffer creation and the first fill, stop and volume.
#include <algorithm>
#include <cstring>

#include "base/err.h"
#include "base/mem.h"
#include "sound/ds_state.h"
#include "sound/snd_log.h"

namespace {
// Read by dsPost with no lock held; while it is null every notification is a no-op.
SndNotifyPoster g_poster = nullptr;

// Silence byte of a format.
uint8_t silenceOf(uint16_t bits) { return bits == 8 ? 0x80 : 0x00; }
}  // namespace

// A function-local static, so the state is built on first use and every function here shares the
// one instance.
DsState& dsState() {
  static DsState state;
  return state;
}

void sndSetNotifyPoster(SndNotifyPoster poster) { g_poster = poster; }

// lParam is dsNOTIFY_TAG plus the channel number, so channel 3 posts 0x44530003 and the receiver
// can tell which channel ended.
void dsPost(uintptr_t result, int n) {
  if (g_poster) g_poster(dsState().window, MM_MCINOTIFY, result, dsNOTIFY_TAG + n);
}

void dsSetDeviceConfig(const plat::SoundDeviceConfig& config) { dsState().config = config; }
plat::SoundDevice* dsDevice() { return dsState().device.get(); }
void dsSetManualStreaming(bool on) { dsState().manualStreaming = on; }
void dsSetGlobalFocus(int flag) { dsState().globalFocus = flag; }

// An existing device returns at once, so a second call keeps the first window. Either failure
// below leaves s.device null, and later plays then return dsERR_NO_DEVICE.
int dsInit(void* window) {
  DsState& s = dsState();
  if (s.device) return 0;
  std::lock_guard<std::recursive_mutex> lock(s.channelLock);
  for (DsChannel& c : s.channels) dsClearChannel(c);
  std::unique_ptr<plat::SoundDevice> device;
  int r = plat::SoundDevice::create(s.config, &device);
  if (r != plat::SND_OK || !device) {
    sndLogWarning("sound device cannot be opened (%s); sounds are off", plat::sound_result_text(r));
    return 0;
  }
  plat::PcmFormat primary;
  primary.rate = 22050;
  // Stereo and 16 bits are used only when the caps offer them; a device offering neither runs mono
  // 8-bit at 22050 Hz.
  primary.channels = (device->caps() & plat::SNDCAPS_PRIMARY_STEREO) ? 2 : 1;
  primary.bits = (device->caps() & plat::SNDCAPS_PRIMARY_16BIT) ? 16 : 8;
  r = device->set_primary_format(primary);
  if (r != plat::SND_OK) {
    sndLogWarning("sound device refuses its format (%s); sounds are off", plat::sound_result_text(r));
    return 0;
  }
  // The device is stored only after the format succeeds; on refusal the local unique_ptr releases
  // it.
  s.device = std::move(device);
  s.window = window;
  return 0;
}

// Resetting to DsChannel{} also zeroes state, so the channel counts as free and loses any notify
// request.
void dsClearChannel(DsChannel& c) {
  if (c.buffer) {
    c.buffer->stop();
    c.buffer.reset();  // safe while the mixer runs
  }
  c = DsChannel{};
}

void dsShutdown() {
  DsState& s = dsState();
  if (!s.device) return;
  // The thread takes the channel lock for its passes, so it is asked to
  // end and joined before the locks are taken here.
  dsEndThread();
  std::lock_guard<std::recursive_mutex> lock(s.channelLock);
  {
    std::lock_guard<std::mutex> idle(s.idleLock);
    // Zeroed under the idle lock, which is taken inside the channel lock, following the lock
    // order.
    s.idle = 0;
    s.kicks = 0;
  }
  // Queued plays are freed without ever being started.
  while (DsPendingPlay* p = s.pending) {
    s.pending = p->next;
    memFree(p);
  }
  for (DsChannel& c : s.channels) {
    c.state &= ~dsSTATE_NOTIFY;
    dsClearChannel(c);
  }
  s.device.reset();
  s.window = nullptr;
}

// The buffer size is min(bufferBytes, totalBytes); when the whole sound fits, it gets a static
// buffer, otherwise a streaming one. For example, totalBytes 10000 with bufferBytes 88200 gives a
// 10000-byte static buffer. A device error returns at once and leaves the channel not busy; the
// caller clears it.
int dsCreateBuffer(const DsFormat& format, int n, DsChannel& c, DsFillFn fill, void* context) {
  DsState& s = dsState();
  c.endPosition = dsEND_UNKNOWN;
  const uint64_t bytes = std::min<uint64_t>(format.bufferBytes, format.totalBytes);
  c.bufferBytes = uint32_t(bytes);
  c.lastPlayPosition = 0xFFFFFFFFu;
  c.streamWritten = bytes;
  // UINT64_MAX means no end is known; it is lowered below only when the first fill already reached
  // the total.
  c.streamEnd = UINT64_MAX;
  const bool isStatic = bytes == format.totalBytes;

  plat::SoundBufferDesc desc;
  desc.flags = plat::SNDBUF_CTRL_FREQUENCY | plat::SNDBUF_CTRL_PAN | plat::SNDBUF_CTRL_VOLUME;
  if (s.globalFocus) desc.flags |= plat::SNDBUF_GLOBAL_FOCUS;
  desc.flags |= isStatic ? plat::SNDBUF_STATIC : plat::SNDBUF_ACCURATE_POSITION;
  desc.bytes = c.bufferBytes;
  desc.format.channels = format.channels;
  desc.format.rate = format.rate;
  desc.format.bits = format.bits;
  int r = s.device->create_buffer(desc, &c.buffer);
  if (r != plat::SND_OK) return r;
  if (isStatic) c.flags |= dsPLAY_STATIC;

  plat::SoundLock lk;
  r = c.buffer->lock(0, c.bufferBytes, &lk, plat::SNDLOCK_ENTIRE_BUFFER);
  if (r != plat::SND_OK) return r;
  c.sourcePosition = fill(context, lk.ptr1, c.sourcePosition, lk.bytes1, n);
  // A lock can return two regions; the second continues from the position the first fill returned.
  if (lk.ptr2 && lk.bytes2) c.sourcePosition = fill(context, lk.ptr2, c.sourcePosition, lk.bytes2, n);
  r = c.buffer->unlock(lk);
  if (r != plat::SND_OK) return r;
  if ((r = c.buffer->set_volume(c.volume)) != plat::SND_OK) return r;
  if ((r = c.buffer->set_pan(c.pan)) != plat::SND_OK) return r;
  // Static buffers loop only with dsPLAY_LOOP; streaming buffers loop so that their halves can be
  // refilled.
  bool looping = (c.flags & dsPLAY_LOOP) || !isStatic;
  // A sound that ended within its first fill (a short or damaged stream)
  // plays its buffer once instead of looping over it for ever.
  if (!isStatic && !(c.flags & dsPLAY_LOOP) && c.sourcePosition >= format.totalBytes) {
    looping = false;
    c.streamEnd = bytes;
  }
  r = c.buffer->play(looping ? uint32_t(plat::SNDPLAY_LOOPING) : 0u);
  if (r != plat::SND_OK) return r;
  // Set last, so a failure in any earlier step leaves the channel free.
  c.state |= dsSTATE_BUSY;
  return 0;
}

int dsPlayChannel(const DsFormat* format, uint8_t priority, uint32_t flags, int32_t volume, int32_t pan,
                  int first, int last, DsFillFn fill, void* context) {
  DsState& s = dsState();
  // A missing format or fill is also reported as dsERR_NO_DEVICE.
  if (!s.device || !format || !fill) return dsERR_NO_DEVICE;
  std::lock_guard<std::recursive_mutex> lock(s.channelLock);
  if (first < 0) first = 0;
  // A negative or too-large last means up to channel 9; for example, first 3 and last -1 give
  // channels 3..9.
  if (last < 0 || last > dsCHANNELS - 1) last = dsCHANNELS - 1;
  if (first > last) return dsERR_NO_CHANNEL;

  // This duplicate check scans all ten channels, not only first..last; a match needs both the same
  // context and the same priority.
  if (flags & dsPLAY_NO_DUPLICATE) {
    for (const DsChannel& c : s.channels)
      if ((c.state & dsSTATE_BUSY) && c.identity == context && c.priority == priority) return dsERR_REFUSED;
  }

  // The thread is started by the first play, unless the passes are driven by hand.
  if (!s.manualStreaming && !s.thread.joinable()) {
    if (!dsStartThread()) {
      errReport(errLEVEL_ERROR, "Can't start the sound streaming thread");
      return dsERR_REFUSED;
    }
  }
  {
    // The wake happens before a channel is chosen, so even a play that is then refused or queued
    // rouses a parked thread.
    std::lock_guard<std::mutex> idle(s.idleLock);
    ++s.kicks;
    if (s.idle) {
      s.idle = 0;
      s.idleWake.notify_all();
    }
  }

  int same = 0, freeChannel = -1;
  for (int n = first; n <= last; ++n) {
    const DsChannel& c = s.channels[n];
    if (c.state & dsSTATE_BUSY) {
      if (c.identity == context && c.priority == priority) ++same;
    } else if (freeChannel < 0) {
      freeChannel = n;
    }
  }
  // Only busy channels within the range are counted. With six such plays of this context and
  // priority, same is 6 and the seventh is refused.
  if (same > 5) return dsERR_REFUSED;

  int n = freeChannel;
  if (n < 0) {
    if (flags & dsPLAY_QUEUE) {
      // Only a WaveInfo context is stored, not the fill, so a queued play can only be WAVE data.
      // It is appended at the tail to keep the order, yet still reported as refused.
      auto* p = static_cast<DsPendingPlay*>(memAllocZero(sizeof(DsPendingPlay)));
      if (!p) return dsERR_REFUSED;
      p->context = static_cast<const WaveInfo*>(context);
      p->flags = flags;
      p->volume = volume;
      p->pan = pan;
      p->first = first;
      p->last = last;
      p->priority = priority;
      DsPendingPlay** tail = &s.pending;
      while (*tail) tail = &(*tail)->next;
      *tail = p;
      return dsERR_REFUSED;
    }
    // This takes the lowest-priority channel in the range, the first of equals. The new play must
    // be strictly higher: priority 5 against a channel at 5 gets dsERR_NO_CHANNEL, while against 4
    // that channel is stopped without any notification.
    int lowest = first;
    for (int i = first; i <= last; ++i)
      if (s.channels[i].priority < s.channels[lowest].priority) lowest = i;
    if (priority <= s.channels[lowest].priority) return dsERR_NO_CHANNEL;
    n = lowest;
    dsClearChannel(s.channels[n]);
  }

  DsChannel& c = s.channels[n];
  c.volume = volume;
  c.priority = priority;
  c.flags = flags;
  c.pan = pan;
  c.identity = context;
  c.fill = fill;
  c.context = context;
  c.format = *format;
  if (flags & dsPLAY_DEFERRED) {
    // Marked busy with no buffer; buffer creation is left to the streaming thread.
    c.state = dsSTATE_BUSY | dsSTATE_DEFERRED;
  } else if (dsCreateBuffer(*format, n, c, fill, context) != 0) {
    dsClearChannel(c);
  }
  return n;
}

// bytesPerSecond is channels * bits / 8 * rate. The size doubles while half of it is under 80 ms
// and the double stays within the device maximum. For example, stereo 16-bit 96000 Hz gives 384000
// B/s and halfMin 30720, so 32768 (half 16384) becomes 65536. A nominal of 0 stays 0.
uint32_t dsStreamBufferBytes(const DsFormat& f, uint32_t nominal) {
  const uint64_t bytesPerSecond = uint64_t(f.channels) * f.bits / 8 * f.rate;
  const uint64_t halfMin = bytesPerSecond * dsSTREAM_HALF_MIN_MS / 1000;
  uint64_t bytes = nominal;
  while (bytes > 0 && bytes / 2 < halfMin && bytes * 2 <= plat::SND_BUFFER_MAX_BYTES) bytes *= 2;
  return uint32_t(bytes);
}

int dsPlayStatic(const WaveInfo* wave, uint8_t priority, uint32_t flags, int32_t volume, int32_t pan,
                 int first, int last) {
  if (!wave) return dsERR_NO_DEVICE;
  DsFormat f;
  f.channels = wave->channels;
  f.rate = wave->rate;
  f.bits = wave->bits;
  f.totalBytes = wave->dataBytes;
  // The nominal size is two seconds of audio; for example, mono 8-bit 11025 Hz gives 22050 bytes.
  // Data no longer than the buffer gets a static buffer.
  f.bufferBytes = dsStreamBufferBytes(f, uint32_t(uint64_t(wave->channels) * wave->bits * wave->rate / 8 * 2));
  return dsPlayChannel(&f, priority, flags, volume, pan, first, last, dsStaticFill,
                       const_cast<WaveInfo*>(wave));
}

uint64_t dsStaticFill(void* context, uint8_t* dst, uint64_t position, uint32_t count, int) {
  const auto* w = static_cast<const WaveInfo*>(context);
  // avail is 0 at or past the end of the data, so nothing is copied there.
  uint64_t avail = position < w->dataBytes ? w->dataBytes - position : 0;
  uint32_t n = uint32_t(std::min<uint64_t>(avail, count));
  if (n) std::memcpy(dst, w->data + position, n);
  if (n < count) std::memset(dst + n, silenceOf(w->bits), count - n);
  // Returns position + count even past the data. For example, with 100 bytes left and count 256,
  // it copies 100, pads 156 with silence and returns position + 256.
  return position + count;
}

void dsStopChannel(int channel) {
  DsState& s = dsState();
  if (!s.device) return;
  std::lock_guard<std::recursive_mutex> lock(s.channelLock);
  if (channel < 0 || channel >= dsCHANNELS) return;
  DsChannel& c = s.channels[channel];
  if (!(c.state & dsSTATE_BUSY)) return;
  c.state &= ~dsSTATE_NOTIFY;
  // Cleared without a post, so a requested notification is dropped.
  dsClearChannel(c);
}

int dsSetChannelVolume(int channel, int32_t volume) {
  DsState& s = dsState();
  if (!s.device) return dsERR_NO_DEVICE;
  int r = dsERR_NO_CHANNEL;
  {
    std::lock_guard<std::recursive_mutex> lock(s.channelLock);
    if (channel >= 0 && channel < dsCHANNELS && (s.channels[channel].state & dsSTATE_BUSY)) {
      DsChannel& c = s.channels[channel];
      r = 0;
      if (c.buffer) {
        // A neighbouring value first, so that the new volume always counts
        // as a change.
        int32_t near = volume > -10000 && volume < 0 ? volume - 1 : volume == 0 ? -1 : -9999;
        c.buffer->set_volume(near);
        // The first call's result is ignored; only this one is returned.
        r = c.buffer->set_volume(volume);
      }
      c.volume = volume;
    }
  }
  // Reported outside the channel lock; a channel that is not busy just returns dsERR_NO_CHANNEL,
  // unreported.
  if (r != 0 && r != dsERR_NO_CHANNEL) errReportCode(r);
  return r;
}

int dsChannelStatus(int channel, int* busy) {
  DsState& s = dsState();
  if (!s.device) return dsERR_NO_DEVICE;
  if (channel < 0 || channel >= dsCHANNELS) return dsERR_NO_CHANNEL;
  std::lock_guard<std::recursive_mutex> lock(s.channelLock);
  // busy may be null; the range and device checks still run.
  if (busy) *busy = (s.channels[channel].state & dsSTATE_BUSY) ? 1 : 0;
  return 0;
}

int dsNotifyChannel(int channel) {
  DsState& s = dsState();
  if (!s.device) return dsERR_NO_DEVICE;
  if (channel < 0 || channel >= dsCHANNELS) return dsERR_NO_CHANNEL;
  std::lock_guard<std::recursive_mutex> lock(s.channelLock);
  DsChannel& c = s.channels[channel];
  if (!(c.state & dsSTATE_BUSY)) return dsERR_NO_CHANNEL;
  // This bit is cleared by stop, shutdown and replacement, so a notification is only posted for a
  // play that ends on its own.
  c.state |= dsSTATE_NOTIFY;
  return 0;
}

int dsChannelInfo(int channel, DsChannelInfo* out) {
  DsState& s = dsState();
  // No device is needed here; the copy works on the table alone.
  if (channel < 0 || channel >= dsCHANNELS || !out) return dsERR_NO_CHANNEL;
  std::lock_guard<std::recursive_mutex> lock(s.channelLock);
  const DsChannel& c = s.channels[channel];
  *out = DsChannelInfo{c.state,          c.flags,  c.bufferBytes, c.endPosition, c.sourcePosition,
                       c.volume,         c.pan,    c.priority,    c.identity,    c.buffer != nullptr};
  return 0;
}

int dsPendingCount() {
  DsState& s = dsState();
  std::lock_guard<std::recursive_mutex> lock(s.channelLock);
  int n = 0;
  // Counted under the channel lock, the same lock that guards queueing in dsPlayChannel.
  for (DsPendingPlay* p = s.pending; p; p = p->next) ++n;
  return n;
}
