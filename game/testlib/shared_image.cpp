// A stand-in for the external shared-image library, for tests: it exports
// the three entry points the game calls and records what it was given.
//
//   set_has_writer(int)      remembered, logged as "writer <n>"
//   begin_write_img()        hands out a frame of 600 rows of 800 R5G6B5
//                            pels (1600 bytes per row, top row first),
//                            logged as "begin"; null while null frames
//                            are asked for
//   end_write_img()          copies the frame into the last-frame buffer,
//                            logged as "end"
//
// Extra exports let a test inspect and steer it: shared_image_log,
// shared_image_last_frame, shared_image_frames, shared_image_null_frames,
// shared_image_reset. Built with SHARED_IMAGE_NO_END, end_write_img is left
// out (a library that lacks an export).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 2;

struct State {
  std::string log;
  std::vector<uint8_t> frame = std::vector<uint8_t>(kFrameBytes, 0);
  std::vector<uint8_t> last = std::vector<uint8_t>(kFrameBytes, 0);
  int frames = 0;       // end_write_img calls after a non-null frame
  int nullFrames = 0;   // begin_write_img answers null while non-zero
  bool handedOut = false;
  int writer = 0;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

#define SHARED_IMAGE_EXPORT extern "C" __attribute__((visibility("default")))

SHARED_IMAGE_EXPORT void set_has_writer(int hasWriter) {
  state().writer = hasWriter;
  state().log += "writer " + std::to_string(hasWriter) + ";";
}

SHARED_IMAGE_EXPORT void* begin_write_img() {
  State& s = state();
  s.log += "begin;";
  if (s.nullFrames > 0) {
    --s.nullFrames;
    s.handedOut = false;
    return nullptr;
  }
  s.handedOut = true;
  return s.frame.data();
}

#ifndef SHARED_IMAGE_NO_END
SHARED_IMAGE_EXPORT void end_write_img() {
  State& s = state();
  s.log += "end;";
  if (s.handedOut) {
    std::memcpy(s.last.data(), s.frame.data(), kFrameBytes);
    ++s.frames;
  }
  s.handedOut = false;
}
#endif

// The calls so far, each followed by ';'.
SHARED_IMAGE_EXPORT const char* shared_image_log() { return state().log.c_str(); }
// The frame as it was at the last end_write_img that followed a handed-out
// frame: kHeight rows of kWidth 16-bit pels.
SHARED_IMAGE_EXPORT const uint8_t* shared_image_last_frame() { return state().last.data(); }
SHARED_IMAGE_EXPORT int shared_image_frames() { return state().frames; }
// The next n begin_write_img calls answer null.
SHARED_IMAGE_EXPORT void shared_image_null_frames(int n) { state().nullFrames = n; }
// Forgets the log and the frames; the frame buffer is filled with `fill`.
SHARED_IMAGE_EXPORT void shared_image_reset(int fill) {
  State& s = state();
  s.log.clear();
  s.frames = 0;
  s.nullFrames = 0;
  s.handedOut = false;
  std::memset(s.frame.data(), fill, kFrameBytes);
  std::memset(s.last.data(), 0, kFrameBytes);
}
