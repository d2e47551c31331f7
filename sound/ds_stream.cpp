// The streaming thread: every 50 ms a pass over the busy channels creates
// deferred buffers, refills streaming buffers half by half, silences the
// rest after the end of the data, restarts stalled buffers, releases
// finished channels, starts queued plays and posts notifications. It parks
// while no channel is busy and is woken by the next play; shutdown ends it
// cooperatively and joins it.
#include <chrono>
#include <cstring>

#include "base/mem.h"
#include "sound/ds_state.h"
#include "sound/snd_log.h"

#if __has_include("platform/thread.h")
#include "platform/thread.h"
#define SND_HAVE_THREAD_PRIORITY 1
#endif

namespace {

uint8_t silenceOf(const DsFormat& f) { return f.bits == 8 ? 0x80 : 0x00; }

void fillSilence(const plat::SoundLock& lk, uint8_t value) {
  if (lk.ptr1) std::memset(lk.ptr1, value, lk.bytes1);
  if (lk.ptr2) std::memset(lk.ptr2, value, lk.bytes2);
}

// Frees channel n and hands it to the first queued play that may use it;
// posts the notification the released play asked for. Returns true when a
// queued play started.
bool releaseChannel(int n, bool failed) {
  DsState& s = dsState();
  DsChannel& c = s.channels[n];
  bool notify = (c.state & dsSTATE_NOTIFY) != 0;
  dsClearChannel(c);
  bool started = false;
  for (DsPendingPlay** link = &s.pending; *link; link = &(*link)->next) {
    DsPendingPlay* p = *link;
    if (n < p->first || n > p->last) continue;
    int r = dsPlayStatic(p->context, p->priority, p->flags, p->volume, p->pan, n, n);
    if (notify) {
      if (r == n) dsNotifyChannel(n);
      notify = false;
    }
    started = r == n;
    *link = p->next;
    memFree(p);
    break;
  }
  if (notify) dsPost(failed ? MCI_NOTIFY_FAILURE : MCI_NOTIFY_SUCCESSFUL, n);
  return started;
}

enum class Outcome { keep, release, fail };

// Services a busy, playing channel; sets *notifyDue when a looping play
// passed its end and a notification was asked for.
Outcome serviceChannel(int n, DsChannel& c, bool* notifyDue) {
  const uint32_t half = c.bufferBytes / 2;
  uint32_t status = 0, p = 0;
  if (c.buffer->status(&status) != plat::SND_OK || (status & plat::SNDSTATUS_LOST)) return Outcome::fail;
  if (c.buffer->position(&p, nullptr) != plat::SND_OK) return Outcome::fail;
  const bool playing = (status & plat::SNDSTATUS_PLAYING) != 0;
  const bool loop = (c.flags & dsPLAY_LOOP) != 0;

  // A cursor that stands still for ten passes gets the buffer restarted once.
  if (playing) {
    if (p == c.lastPlayPosition) {
      if (++c.equalCount == 10) {
        const bool looping = loop || !(c.flags & dsPLAY_STATIC);
        c.buffer->stop();
        c.buffer->play(looping ? uint32_t(plat::SNDPLAY_LOOPING) : 0u);
      }
    } else {
      c.equalCount = 0;
    }
    c.lastPlayPosition = p;
  }

  // End tracking. An end position e is exclusive: its last byte is e - 1,
  // so an end at exactly `half` belongs to the first half.
  if (c.endPosition <= c.bufferBytes) {
    const uint32_t e = c.endPosition;
    const bool endInFirst = e <= half;
    bool reached = false;
    if (c.state & dsSTATE_END_ARMED) {
      reached = p >= e || (p < half && !endInFirst);
    } else if ((p < half) == endInFirst) {
      if (p < e)
        c.state |= dsSTATE_END_ARMED;
      else
        reached = true;
    }
    if (reached) {
      if (!loop) {
        c.buffer->stop();
        return Outcome::release;
      }
      c.state &= ~dsSTATE_END_ARMED;
      c.endPosition = dsEND_UNKNOWN;
      if (c.state & dsSTATE_NOTIFY) *notifyDue = true;
    }
  }

  if (!loop && c.streamEnd != UINT64_MAX &&
      c.buffer->frames_played() * c.buffer->format().block_align() >= c.streamEnd) {
    c.buffer->stop();
    return Outcome::release;
  }

  const bool delivered = c.sourcePosition >= c.format.totalBytes;
  if (delivered) {
    if (!playing) return Outcome::release;
    if (!(c.flags & dsPLAY_SILENCE_PENDING)) return Outcome::keep;
  }
  if (c.flags & dsPLAY_STATIC) return Outcome::keep;

  plat::SoundLock lk;
  if ((c.flags & dsPLAY_SILENCE_PENDING) && p < half) {
    if (c.buffer->lock(half, c.bufferBytes - half, &lk) != plat::SND_OK) return Outcome::fail;
    fillSilence(lk, silenceOf(c.format));
    if (c.buffer->unlock(lk) != plat::SND_OK) return Outcome::fail;
    c.flags &= ~dsPLAY_SILENCE_PENDING;
    return Outcome::keep;
  }

  uint32_t start, count;
  if (!(c.state & dsSTATE_SECOND_HALF) && p >= half) {
    start = 0;
    count = half;
  } else if ((c.state & dsSTATE_SECOND_HALF) && p < half) {
    start = half;
    count = c.bufferBytes - half;
  } else {
    return Outcome::keep;
  }
  const uint64_t total = c.format.totalBytes;
  uint32_t got = count;
  if (c.sourcePosition + count > total)
    got = c.sourcePosition < total ? uint32_t(total - c.sourcePosition) : 0;

  if (c.buffer->lock(start, count, &lk) != plat::SND_OK) return Outcome::fail;
  const uint64_t writtenBefore = c.streamWritten;
  c.streamWritten += count;
  if (got < count && !loop) fillSilence(lk, silenceOf(c.format));
  c.sourcePosition = c.fill(c.context, lk.ptr1, c.sourcePosition, std::min(got, lk.bytes1), n);
  if (c.sourcePosition >= total) {
    c.endPosition = start + got;
    c.state &= ~dsSTATE_END_ARMED;
    if (!loop) c.streamEnd = writtenBefore + got;
    if (loop) {
      c.sourcePosition = count - got;
      if (got < count) c.sourcePosition = c.fill(c.context, lk.ptr1 + got, 0, count - got, n);
    }
  }
  if (lk.ptr2 && lk.bytes2 && c.sourcePosition < total) {
    uint32_t more = uint32_t(std::min<uint64_t>(lk.bytes2, total - c.sourcePosition));
    c.sourcePosition = c.fill(c.context, lk.ptr2, c.sourcePosition, more, n);
  }
  if (c.buffer->unlock(lk) != plat::SND_OK) return Outcome::fail;
  c.state ^= dsSTATE_SECOND_HALF;

  if (c.sourcePosition >= total && !loop) {
    if (p > half) c.flags |= dsPLAY_SILENCE_PENDING;
    if (start == half && c.buffer->play(0) != plat::SND_OK) return Outcome::fail;
  }
  return Outcome::keep;
}

}  // namespace

bool dsRunPass() {
  DsState& s = dsState();
  bool idle = true;
  for (int n = 0; n < dsCHANNELS; ++n) {
    DsChannel& c = s.channels[n];
    if (!(c.state & dsSTATE_BUSY)) continue;
    bool notifyDue = false;
    Outcome outcome;
    if (c.state & dsSTATE_DEFERRED) {
      c.state &= ~dsSTATE_DEFERRED;
      if (dsCreateBuffer(c.format, n, c, c.fill, c.context) == 0) {
        idle = false;
        continue;
      }
      outcome = Outcome::fail;
    } else {
      idle = false;
      outcome = c.buffer ? serviceChannel(n, c, &notifyDue) : Outcome::fail;
    }
    if (notifyDue) dsPost(MCI_NOTIFY_SUCCESSFUL, n);
    if (outcome != Outcome::keep && releaseChannel(n, outcome == Outcome::fail)) idle = false;
  }
  return idle;
}

bool dsStreamPass() {
  DsState& s = dsState();
  if (!s.device) return true;
  std::lock_guard<std::recursive_mutex> lock(s.channelLock);
  return dsRunPass();
}

void dsStreamThread() {
  DsState& s = dsState();
#ifdef SND_HAVE_THREAD_PRIORITY
  plat::raise_current_thread_priority();  // best effort
#endif
  for (;;) {
    uint64_t kicksSeen;
    {
      std::lock_guard<std::mutex> idle(s.idleLock);
      if (s.stop) return;
      kicksSeen = s.kicks;
    }
    bool idle;
    {
      std::lock_guard<std::recursive_mutex> lock(s.channelLock);
      s.passes.fetch_add(1, std::memory_order_relaxed);
      idle = dsRunPass();
    }
    std::unique_lock<std::mutex> lock(s.idleLock);
    if (s.stop) return;
    // A play that came after this pass looked at the channels is not lost:
    // the thread parks only when none came.
    if (idle && s.kicks == kicksSeen) {
      s.idle = 1;
      s.idleWake.wait(lock, [&] { return !s.idle || s.stop; });
    } else {
      s.idleWake.wait_for(lock, std::chrono::milliseconds(dsSTREAM_PASS_MS), [&] { return s.stop; });
    }
  }
}

bool dsStartThread() {
  DsState& s = dsState();
  {
    std::lock_guard<std::mutex> idle(s.idleLock);
    s.idle = 0;
    s.stop = false;
  }
  try {
    s.thread = std::thread(dsStreamThread);
  } catch (const std::exception& e) {
    sndLogWarning("sound streaming thread cannot start: %s", e.what());
    return false;
  }
  return true;
}

void dsEndThread() {
  DsState& s = dsState();
  {
    std::lock_guard<std::mutex> idle(s.idleLock);
    s.stop = true;
    s.idleWake.notify_all();
  }
  if (s.thread.joinable()) s.thread.join();
  std::lock_guard<std::mutex> idle(s.idleLock);
  s.stop = false;
  s.idle = 0;
}

bool dsStreamThreadRunning() { return dsState().thread.joinable(); }

bool dsStreamThreadParked() {
  DsState& s = dsState();
  std::lock_guard<std::mutex> idle(s.idleLock);
  return s.thread.joinable() && s.idle;
}

uint64_t dsStreamPassCount() { return dsState().passes.load(std::memory_order_relaxed); }
