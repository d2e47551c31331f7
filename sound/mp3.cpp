// MP3 sounds over the mapped file and the MPEG audio decoder.
#include "sound/mp3.h"

#include <cstdio>
#include <cstring>

#include "base/err.h"
#include "base/mem.h"
#include "base/stdfile.h"

namespace {

uint8_t silenceOf(const Mp3Sound* s) { return s->format.bits == 8 ? 0x80 : 0x00; }

// How far from its start a file is searched for its first frame.
constexpr uint32_t kFirstFrameWindow = 4096;

// The bytes of the ID3v2 tag that starts the image: the 10-byte header, the
// body of the size in its bytes 6 to 9 (7 bits each, high first), and a
// 10-byte footer when flag 0x10 is set. 0 when the image does not start with
// a tag header; one with a version byte of 0xFF, or a size byte with its
// top bit set, is none either (its size cannot be read), and the file is
// searched from its start. The result may pass the end of the image.
uint32_t id3v2TagBytes(const uint8_t* image, uint32_t size) {
  if (!image || size < 10 || std::memcmp(image, "ID3", 3) != 0) return 0;
  if (image[3] == 0xFF || image[4] == 0xFF) return 0;
  uint32_t body = 0;
  for (int i = 6; i < 10; ++i) {
    if (image[i] & 0x80) return 0;
    body = body << 7 | image[i];
  }
  return 10 + body + (image[5] & 0x10 ? 10 : 0);
}

// The first frame of the image within kFirstFrameWindow bytes from `start`:
// the first sync whose header parses. A sync whose header is refused (bytes
// of a picture or of other data before the frames, such as FF E0) is passed
// over and the search goes on after it. The frame length, or 0 when the
// window holds none; `*at` is the frame's offset in the image.
int32_t findFirstFrame(const uint8_t* image, uint32_t size, uint32_t start, mpgHeader* header, uint32_t* at) {
  if (!image || start >= size) return 0;
  const uint32_t end = size - start < kFirstFrameWindow ? size : start + kFirstFrameWindow;
  for (uint32_t from = start; from < end;) {
    int32_t bitrate = 0, offset = -1;
    const int32_t length = mpgFindHeader(image + from, int32_t(end - from), header, &bitrate, &offset);
    if (offset < 0) return 0;
    if (length) {
      *at = from + uint32_t(offset);
      return length;
    }
    from += uint32_t(offset) + 1;
  }
  return 0;
}

}  // namespace

Mp3Sound* mp3Open(const char* path) {
  auto* sound = static_cast<Mp3Sound*>(memAllocZero(sizeof(Mp3Sound)));
  if (!sound) return nullptr;
  bool mapped = false;
  errTRY {
    std::FILE* f = stdioOpenChecked(path, 5);
    if (!f) errReportCodeFile(errCODE_CANT_OPEN, path);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    stdioCloseChecked(f);
    // Positions are 32-bit: a larger file plays its first 2 GiB.
    sound->fileSize = uint32_t(size < 0 ? 0 : size > 0x7FFFFFFF ? 0x7FFFFFFF : size);
    if (!fileOpenMappedChecked(&sound->file, path)) errReportCodeFile(errCODE_CANT_OPEN, path);
    mapped = true;
    // The mapping is what is read: never more than it holds.
    if (sound->fileSize > sound->file.size) sound->fileSize = uint32_t(sound->file.size);
    // An ID3v2 tag in front of the frames (title, cover picture) is skipped
    // by its own size: it may be longer than the search window, and a
    // picture in it holds bytes that look like a sync. Every play starts
    // at the first frame found after it.
    mpgHeader header{};
    const uint32_t tag = id3v2TagBytes(sound->file.view, sound->fileSize);
    sound->lastFrameLength = findFirstFrame(sound->file.view, sound->fileSize, tag, &header, &sound->firstFrame);
    sound->filePos = sound->firstFrame;
    mpgCreate(&sound->decoder, 1);
    if (sound->lastFrameLength == 0 ||
        !mpgDecodeInit(&sound->decoder, &header, sound->lastFrameLength, 0, 0, 0, 24000))
      errReport(errLEVEL_ERROR, "MPEG decoder initialization failed !");
    mpgInfo info;
    mpgGetInfo(&sound->decoder, &info);
    sound->format.channels = uint16_t(info.channels);
    sound->format.rate = uint32_t(info.rate);
    sound->format.bits = uint16_t(info.bits);
    sound->format.bufferBytes = dsStreamBufferBytes(sound->format, dsSTREAM_BUFFER_BYTES);
    // The total is dsTOTAL_UNKNOWN, a 64-bit value, rather than 0x7FFFFFFF:
    // the channel takes a source position at or past the total as the end
    // of the data, and the PCM of a long MP3 passes 0x7FFFFFFF bytes (after
    // 3 h 22 min of 44.1 kHz 16-bit stereo), where a 31-bit total would end
    // the play early. No stream reaches the 64-bit value.
    sound->format.totalBytes = dsTOTAL_UNKNOWN;
    sound->decoded = sound->leftoverStart = 0;
    sound->leftoverBytes = 0;
  }
  errCATCH(e) {
    mpgFree(&sound->decoder);
    if (mapped) fileClose(&sound->file);
    memFree(sound);
    errRethrow();
    errRESET();
    return nullptr;
  }
  return sound;
}

int mp3Play(Mp3Sound* sound, uint8_t priority, uint32_t flags, int32_t volume, int32_t pan, int first,
            int last) {
  if (!sound) return dsERR_NO_DEVICE;
  // The play starts at the beginning of the file with no leftover: its
  // first fill (at position 0) resets the decoding position, under the
  // channel lock, since another play of the sound may be decoding on the
  // streaming thread.
  return dsPlayChannel(&sound->format, priority, flags, volume, pan, first, last, mp3Fill, sound);
}

uint64_t mp3Fill(void* context, uint8_t* dst, uint64_t position, uint32_t count, int channel) {
  auto* sound = static_cast<Mp3Sound*>(context);
  if (position == 0) {
    sound->decoded = 0;
    sound->filePos = sound->firstFrame;
    sound->leftoverBytes = 0;
  }
  DsChannelInfo info{};
  const bool loop = dsChannelInfo(channel, &info) == 0 && (info.flags & dsPLAY_LOOP);
  const uint32_t left = mp3Read(sound, dst, &position, count, loop);
  // A request that the data could not fill ends in silence, and ends the
  // play: also when the position no longer follows the sound's decoding (a
  // second play of the same sound started it over), which would otherwise
  // leave this channel playing silence for ever.
  if (left) {
    std::memset(dst + (count - left), silenceOf(sound), left);
    return sound->format.totalBytes;
  }
  return position;
}

uint32_t mp3Read(Mp3Sound* s, uint8_t* dst, uint64_t* position, uint32_t count, bool loop) {
  if (s->leftoverBytes) {
    if (s->leftoverStart == *position) {
      if (count < s->leftoverBytes) {
        std::memcpy(dst, s->leftover, count);
        *position += count;
        s->leftoverBytes -= count;
        std::memmove(s->leftover, s->leftover + count, s->leftoverBytes);
        s->leftoverStart += count;
        return 0;
      }
      std::memcpy(dst, s->leftover, s->leftoverBytes);
      dst += s->leftoverBytes;
      *position += s->leftoverBytes;
      count -= s->leftoverBytes;
      s->leftoverBytes = 0;
    } else {
      s->leftoverBytes = 0;
    }
  }
  while (count) {
    const uint32_t abandoned = mp3ReadChunk(s, &dst, position, &count, loop);
    if (abandoned) return abandoned;
  }
  return 0;
}

uint32_t mp3ReadChunk(Mp3Sound* s, uint8_t** dst, uint64_t* position, uint32_t* count, bool loop) {
  const uint32_t asked = *count;
  if (*position < s->decoded) {
    *count = 0;
    return asked;
  }
  uint8_t frame[mpgMAX_FRAME_OUTPUT];
  const uint32_t n = mp3DecodeFrames(s, frame, position, loop);
  s->decoded += n;
  if (*position != s->decoded - n) {
    *count = 0;
    return asked;
  }
  if (*count >= n) {
    std::memcpy(*dst, frame, n);
    *dst += n;
    *position += n;
    *count -= n;
  } else {
    std::memcpy(*dst, frame, *count);
    s->leftoverBytes = n - *count;
    std::memcpy(s->leftover, frame + *count, s->leftoverBytes);
    s->leftoverStart = *position + *count;
    *position += *count;
    *count = 0;
  }
  return 0;
}

uint32_t mp3DecodeFrames(Mp3Sound* s, uint8_t* out, uint64_t* position, bool loop) {
  // A looping play wraps at most once per frame asked for: a file whose
  // frames all decode to nothing ends instead of repeating for ever.
  for (int wraps = 0;; ++wraps) {
    const uint8_t* image = s->file.view;
    int32_t length = 0;
    mpgFrameResult r{0, 0};
    if (image && s->filePos < s->fileSize) {
      mpgHeader h;
      int32_t bitrate = 0, offset = 0;
      length = mpgFindHeader(image + s->filePos, int32_t(s->fileSize - s->filePos), &h, &bitrate, &offset);
      if (length) {
        s->filePos += uint32_t(offset);
        r = mpgDecodeFrame(&s->decoder, image + s->filePos, s->fileSize - s->filePos, out);
        s->filePos += uint32_t(r.consumed);
      }
    }
    s->lastFrameLength = length;
    // A frame that decoded gives its output, also the one that ends at the
    // end of the file: the decoder refuses a frame that the file cuts short,
    // so what it consumed was whole. The stream ends at the next call, which
    // finds no frame left.
    if (r.consumed) return uint32_t(r.produced);
    // The end of the stream (no frame left, or one the decoder refused).
    s->decoded = 0;
    s->filePos = s->firstFrame;
    *position = 0;
    if (!loop || wraps >= 1) {
      *position = s->format.totalBytes;
      s->leftoverStart = 0;
      return 0;
    }
  }
}

void mp3Free(Mp3Sound* sound) {
  if (!sound) return;
  mpgFree(&sound->decoder);
  fileClose(&sound->file);
  memFree(sound);
}
