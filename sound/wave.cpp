// WAVE sounds: RIFF chunk walk bounded by the image, the silent WAVE,
// loading, playing and freeing.
#include "sound/wave.h"

#include <algorithm>
#include <cstring>

#include "base/err.h"
#include "base/mapfile.h"
#include "base/mem.h"
#include "sound/snd_log.h"

namespace {

// Little-endian reads and writes, as RIFF stores its fields.
uint32_t rd32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void wr32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void wr16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Formats the channels can play. The block alignment is the channels'
// and bits' own; the format chunk's field is kept but never relied on.
bool playableFormat(const WaveInfo& w) {
  if (w.channels < 1 || w.channels > 2) return false;
  if (w.bits != 8 && w.bits != 16) return false;
  return w.rate >= 1000 && w.rate <= 192000;
}

}  // namespace

int wavParseImage(WaveInfo* info, const uint8_t* image, size_t size) {
  std::memset(info, 0, sizeof *info);
  if (!image || size < 12 || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0)
    return wavERR_DATA;
  // The walk ends at the RIFF size, cut to the image.
  uint64_t end = 8 + uint64_t(rd32(image + 4));
  if (end > size) end = size;
  bool haveFormat = false;
  uint64_t at = 12;
  // Each chunk needs its 8-byte header inside the end; a later `fmt ` chunk overwrites an earlier
  // one.
  while (at + 8 <= end) {
    const uint8_t* chunk = image + at;
    const uint64_t chunkSize = rd32(chunk + 4);
    const uint64_t body = at + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // The 16 format bytes are checked against the image size, not the RIFF end.
      if (chunkSize < 16 || body + 16 > size) return wavERR_DATA;
      const uint8_t* f = image + body;
      info->formatTag = rd16(f);
      info->channels = rd16(f + 2);
      info->rate = rd32(f + 4);
      info->bytesPerSecond = rd32(f + 8);
      info->blockAlign = rd16(f + 12);
      info->bits = rd16(f + 14);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // A data chunk seen before any format chunk fails the parse.
      if (!haveFormat || !playableFormat(*info)) return wavERR_DATA;
      // Sample data that runs past the end of the file is cut to the file,
      // and to whole frames.
      const uint64_t bytes = std::min<uint64_t>(chunkSize, size - body);
      // Stereo 16-bit gives 4-byte frames, so 1001 data bytes keep 1000.
      const uint32_t frameBytes = uint32_t(info->channels) * info->bits / 8;
      info->dataBytes = uint32_t(bytes - bytes % frameBytes);
      info->data = image + body;
      return 0;
    }
    // Chunk bodies are padded to an even length: a 7-byte chunk's successor starts 8 bytes after
    // its body.
    at = body + chunkSize + (chunkSize & 1);
  }
  return wavERR_DATA;
}

WaveInfo* wavParseRiff(WaveInfo* info, const uint8_t* image, size_t size) {
  WaveInfo* record = info ? info : static_cast<WaveInfo*>(memAllocZero(sizeof(WaveInfo)));
  if (!record) return nullptr;
  if (wavParseImage(record, image, size) == 0) return record;
  if (!info) memFree(record);
  // Reports the error code, unlike wavParseImage.
  errReportCode(wavERR_DATA);
  return nullptr;
}

// A 50-byte image, hence the RIFF size of 50 - 8 = 42. Its format chunk is 18 bytes, ending with a
// zero extension size. It describes mono, 16 bits, 22050 Hz, 44100 bytes a second and 2-byte
// frames. Its data is 4 zero bytes, two silent samples.
uint8_t* wavMakeSilent() {
  auto* p = static_cast<uint8_t*>(memAllocZero(wavSILENT_BYTES));
  if (!p) return nullptr;
  std::memcpy(p, "RIFF", 4);
  wr32(p + 4, 42);
  std::memcpy(p + 8, "WAVE", 4);
  std::memcpy(p + 12, "fmt ", 4);
  wr32(p + 16, 18);
  wr16(p + 20, 1);
  wr16(p + 22, 1);
  wr32(p + 24, 22050);
  wr32(p + 28, 44100);
  wr16(p + 32, 2);
  wr16(p + 34, 16);
  wr16(p + 36, 0);
  std::memcpy(p + 38, "data", 4);
  wr32(p + 42, 4);
  wr32(p + 46, 0);
  return p;
}

WaveSound* wavLoad(const char* path) {
  auto* sound = static_cast<WaveSound*>(memAllocZero(sizeof(WaveSound)));
  if (!sound) return nullptr;
  MappedFile* file = path ? fileOpenMapped(nullptr, path) : nullptr;
  if (file && wavParseImage(&sound->info, file->view, file->size) == 0) {
    sound->file = file;
    // info.data points into the mapping, so the file stays open until wavFree.
    sound->ownerFlags = wavOWNS_IMAGE;
    return sound;
  }
  sndLogWarning(file ? "'%s' is not a playable WAVE file; it plays as silence"
                     : "'%s' cannot be opened; it plays as silence",
                path ? path : "");
  if (file) fileClose(file);
  sound->silent = wavMakeSilent();
  if (!sound->silent) {
    memFree(sound);
    return nullptr;
  }
  // The result is not checked; the silent image is built to parse.
  wavParseImage(&sound->info, sound->silent, wavSILENT_BYTES);
  sound->ownerFlags = wavOWNS_IMAGE;
  return sound;
}

int wavPlay(WaveSound* sound, uint8_t priority, uint32_t flags, int32_t volume, int32_t pan, int first,
            int last) {
  if (!sound) return dsERR_NO_DEVICE;
  return dsPlayStatic(&sound->info, priority, flags, volume, pan, first, last);
}

void wavFree(WaveSound* sound) {
  if (!sound) return;
  if (sound->file) fileClose(sound->file);
  memFree(sound->silent);
  memFree(sound);
}
