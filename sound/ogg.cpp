// Ogg Vorbis sounds over vorbisfile, reading through the platform's files.
#include "sound/ogg.h"

#include <vorbis/vorbisfile.h>

#include <cstring>

#include "base/mem.h"
#include "platform/files.h"
#include "sound/snd_log.h"

// The record behind the opaque OggSound handle. It holds the decoder and the file it reads, and
// the format given to the streaming channel. `bitstream` is the link index that ov_read writes.
// `current` lets oggFill skip the seek when a request continues where the last one ended.
struct OggSound {
  OggVorbis_File* decoder;
  plat::File* file;
  DsFormat format;
  int bitstream;
  uint64_t current;  // PCM byte position of the decoder
};

namespace {

// Consecutive failed reads after which a stream counts as ended.
constexpr int kMaxReadErrors = 16;

// vorbisfile's read callback, with fread's contract. It returns whole elements read, so size 1 and
// count 4096 give the byte count. End of file and a failed read both give 0.
size_t readFn(void* ptr, size_t size, size_t count, void* source) {
  auto* f = static_cast<plat::File*>(source);
  if (size == 0 || count == 0) return 0;
  int64_t got = f->read(ptr, size * count);
  return got > 0 ? size_t(got) / size : 0;
}

// Any whence other than SEEK_CUR or SEEK_END is taken as from the start. The callback answers -1
// on failure and 0 on success.
int seekFn(void* source, ogg_int64_t offset, int whence) {
  auto* f = static_cast<plat::File*>(source);
  plat::File::Seek from = whence == SEEK_CUR ? plat::File::Seek::current
                          : whence == SEEK_END ? plat::File::Seek::end
                                               : plat::File::Seek::begin;
  return f->seek(offset, from) < 0 ? -1 : 0;
}

// Called from ov_clear: once ov_open_callbacks has succeeded, the decoder owns the file and
// deletes it here.
int closeFn(void* source) {
  delete static_cast<plat::File*>(source);
  return 0;
}

long tellFn(void* source) { return long(static_cast<plat::File*>(source)->tell()); }

const ov_callbacks kCallbacks = {readFn, seekFn, closeFn, tellFn};

}  // namespace

OggSound* oggOpen(const char* path) {
  if (!path) return nullptr;
  auto* sound = static_cast<OggSound*>(memAllocZero(sizeof(OggSound)));
  if (!sound) return nullptr;
  sound->decoder = static_cast<OggVorbis_File*>(memAllocZero(sizeof(OggVorbis_File)));
  if (!sound->decoder) {
    memFree(sound);
    return nullptr;
  }
  // Allocated with new because closeFn releases it with delete.
  auto* file = new plat::File;
  const char* why = nullptr;
  bool opened = false;
  if (!file->open(path, plat::File::open_read)) {
    why = "cannot be opened";
  } else if (ov_open_callbacks(file, sound->decoder, nullptr, 0, kCallbacks) != 0) {
    why = "is not an Ogg Vorbis file";
  } else {
    opened = true;  // the decoder owns the file from here on
    if (ov_streams(sound->decoder) != 1) {
      why = "holds more than one logical stream";
    } else {
      vorbis_info* vi = ov_info(sound->decoder, -1);
      // The length in samples per channel over the whole file; a negative value means it cannot be
      // measured.
      ogg_int64_t samples = ov_pcm_total(sound->decoder, -1);
      if (!vi || vi->channels < 1 || vi->channels > 2 || vi->rate < 1000 || vi->rate > 192000) {
        why = "has a format that cannot be played";
      } else if (samples < 0) {
        why = "cannot be measured";
      } else {
        sound->format.channels = uint16_t(vi->channels);
        sound->format.rate = uint32_t(vi->rate);
        sound->format.bits = 16;
        // For example, 44100 samples in stereo give 44100 x 2 x 2 = 176400 bytes.
        sound->format.totalBytes = uint64_t(samples) * uint64_t(vi->channels) * 2;
        sound->format.bufferBytes = dsStreamBufferBytes(sound->format, dsSTREAM_BUFFER_BYTES);
        sound->current = 0;
        return sound;
      }
    }
  }
  sndLogWarning("'%s' %s", path, why);
  // ov_clear already closes the file through closeFn, so the file is deleted here only when the
  // decoder never took it.
  if (opened)
    ov_clear(sound->decoder);
  else
    delete file;
  memFree(sound->decoder);
  memFree(sound);
  return nullptr;
}

uint64_t oggFill(void* context, uint8_t* dst, uint64_t position, uint32_t count, int) {
  auto* s = static_cast<OggSound*>(context);
  const uint64_t frameBytes = 2u * s->format.channels;
  uint32_t sum = 0;
  bool ended = false;
  // Only a jump away from the decoder's position seeks, in frames: byte 8000 of a stereo sound is
  // sample 8000 / 4 = 2000.
  if (position != s->current) {
    if (ov_pcm_seek(s->decoder, ogg_int64_t(position / frameBytes)) != 0)
      ended = true;
    else
      s->current = position;
  }
  int errors = 0;
  while (!ended && sum < count) {
    // ov_read is asked for little-endian, signed, 16-bit words. It may return fewer bytes than
    // asked, hence the loop.
    long got = ov_read(s->decoder, reinterpret_cast<char*>(dst + sum), int(count - sum), 0, 2, 1, &s->bitstream);
    if (got == 0) {
      ended = true;
    } else if (got < 0) {
      // A hole or a bad link is skipped; a stream that keeps failing ends.
      if (++errors >= kMaxReadErrors) ended = true;
    } else {
      errors = 0;
      sum += uint32_t(got);
    }
  }
  // On an end or a failed seek, the rest of the buffer is zeroed and the total is returned, so the
  // channel sees the end of the data.
  if (ended) {
    std::memset(dst + sum, 0, count - sum);
    s->current = s->format.totalBytes;
    return s->format.totalBytes;
  }
  s->current = position + count;
  return s->current;
}

int oggPlay(OggSound* sound, uint8_t priority, uint32_t flags, int32_t volume, int32_t pan, int first,
            int last) {
  if (!sound) return dsERR_NO_DEVICE;
  return dsPlayChannel(&sound->format, priority, flags, volume, pan, first, last, oggFill, sound);
}

const DsFormat* oggFormat(const OggSound* sound) { return sound ? &sound->format : nullptr; }

void oggFree(OggSound* sound) {
  if (!sound) return;
  ov_clear(sound->decoder);  // closes the file
  memFree(sound->decoder);
  memFree(sound);
}
