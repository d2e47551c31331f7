// MPEG audio decoder: creation, the set-up common to every layer, frame
// dispatch and the output information.
#include <cstdlib>
#include <cstring>

#include "sound/mpg_internal.h"

void mpgCreate(mpgDecoder* d, int allocateEqualizer) {
  mpgEqualizer* eq = d->equalizer;
  std::memset(static_cast<void*>(d), 0, sizeof *d);
  if (allocateEqualizer) {
    if (!eq) eq = static_cast<mpgEqualizer*>(std::calloc(1, sizeof(mpgEqualizer)));
    if (eq) {
      eq->enable = 0;
      for (float& g : eq->gain) g = 1.0f;
      eq->l3Offset = 1.0f;
    }
  }
  d->equalizer = eq;
  d->setup.layer = 2;
  d->frame = mpgDecodeL2;
}

void mpgFree(mpgDecoder* d) {
  if (!d) return;
  std::free(d->equalizer);
  d->equalizer = nullptr;
}

mpgEqualizer* mpgGetEqualizer(mpgDecoder* d) { return d ? d->equalizer : nullptr; }

void mpgGetInfo(const mpgDecoder* d, mpgInfo* info) { *info = d->info; }

int mpgDecodeInit(mpgDecoder* d, const mpgHeader* h, int32_t frameBytes, int reduction, int /*reserved*/,
                  unsigned convert, int32_t frequencyLimit) {
  d->ready = 0;
  if (!d->l12.tablesBuilt) mpgInitTables(d);
  if (!h || h->layer < 1 || h->layer > 3 || h->samplingIndex < 0 || h->samplingIndex > 2) return 0;
  // A frame length of 0 would never move a reader forward.
  if (frameBytes <= 0) return 0;
  d->setup = *h;
  d->reduction = reduction < 0 ? 0 : reduction > 2 ? 2 : reduction;
  d->eightBit = (convert & mpgOUTPUT_8BIT) != 0;
  d->streamChannels = h->mode == 3 ? 1 : 2;
  d->selection = d->streamChannels == 1 ? 0 : int32_t(convert & mpgCHANNELS_MASK);
  d->frameBytes = frameBytes;

  // Decoded subbands from the frequency limit. Layers I and II take the
  // table frequency (MPEG-2's for an MPEG-2.5 sync), Layer III the real one.
  const int32_t limit = frequencyLimit < 1000 ? 1000 : frequencyLimit;
  mpgHeader tableHeader = *h;
  if (h->layer != 1) tableHeader.syncKind = 1;
  const int64_t f = mpgSampleRate(tableHeader);
  int64_t s = (f / 2 + 64 * int64_t(limit)) / f;
  const int cap = d->reduction == 0 ? 31 : d->reduction == 1 ? 15 : 8;
  d->subbands = int32_t(s > cap ? cap : s);

  const int outChannels = (d->streamChannels == 1 || d->selection != 0) ? 1 : 2;
  int samples = h->layer == 3 ? 384 : (h->layer == 2 || h->id == 1) ? 1152 : 576;
  d->outSamples = samples >> d->reduction;
  d->outBytes = d->outSamples * outChannels * (d->eightBit ? 1 : 2);
  d->info = {outChannels, d->outSamples * outChannels, int32_t(f >> d->reduction), d->eightBit ? 8 : 16,
             frameBytes, 0};

  mpgSelectOutput(d);
  int ok = 0;
  switch (h->layer) {
    case 3:
      d->frame = mpgDecodeL1;
      ok = mpgInitL1(d);
      break;
    case 2:
      d->frame = mpgDecodeL2;
      ok = mpgInitL2(d);
      break;
    default:
      d->frame = mpgDecodeL3;
      ok = mpgInitL3(d);
      break;
  }
  if (!ok) return 0;
  std::memset(d->samples, 0, sizeof d->samples);
  mpgSynthReset(d);
  d->ready = 1;
  return 1;
}

mpgFrameResult mpgDecodeFrame(mpgDecoder* d, const uint8_t* frame, size_t available, uint8_t* out) {
  if (!d || !d->ready || !frame || !out || available < 4) return {0, 0};
  // The frame routine of the set-up reads every frame as a frame of the
  // stream that was set up (its layer, version, rate and channel count);
  // it checks only the sync. Near the end of the input the frame is read
  // from a zero-padded copy, so that no bit reader passes the input.
  if (available < size_t(mpgL12_MAX_READ) + 8) {
    std::memcpy(d->tail, frame, available);
    std::memset(d->tail + available, 0, sizeof d->tail - available);
    frame = d->tail;
  }
  return d->frame(d, frame, available, out);
}
