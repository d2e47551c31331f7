// Keyboard and mouse snapshots over the platform's key latch.
#include "app/input.h"

#include <cstring>

#include "platform/input.h"

InputState inState;

void inInit(InputState* s) {
  // A second call does nothing, so inPoll can call it on every pass.
  if (s->initialised) return;
  s->prevX = s->prevY = s->x = s->y = 0;
  std::memset(s->keys, 0, sizeof s->keys);
  std::memset(s->prevKeys, 0, sizeof s->prevKeys);
  s->initialised = 1;
}

void inPoll(InputState* s) {
  if (!s->initialised) inInit(s);
  s->prevX = s->x;
  s->prevY = s->y;
  // x and y start at the previous position, and a failed read restores it even if the call changed
  // them.
  int x = s->prevX, y = s->prevY;
  if (!plat::get_cursor_pos(x, y)) {
    x = s->prevX;
    y = s->prevY;
  }
  s->x = x;
  s->y = y;
  // The old keys are copied before the new read, so pressed and released compare consecutive
  // snapshots.
  std::memcpy(s->prevKeys, s->keys, sizeof s->keys);
  // Any non-zero key state counts as down and is stored as 0x80.
  for (int vk = 0; vk < 256; ++vk) s->keys[vk] = plat::get_async_key_state(vk) != 0 ? 0x80 : 0;
}

void inUpdate() { inPoll(&inState); }

void inHold() {
  inState.prevX = inState.x;
  inState.prevY = inState.y;
  std::memcpy(inState.prevKeys, inState.keys, sizeof inState.keys);
  // The results are thrown away; the query itself is what drops the latched presses.
  for (int vk = 0; vk < 256; ++vk) plat::get_async_key_state(vk);
}

namespace {
bool valid(int vk) { return vk >= 0 && vk < 256; }
}  // namespace

int inKeyDown(int vk) { return valid(vk) && (inState.keys[vk] & 0x80) ? 1 : 0; }
int inKeyPressed(int vk) {
  // Example: key 0x80 with prevKeys 0 reads 1; the next pass with the key still held has both at
  // 0x80 and reads 0.
  return valid(vk) && (inState.keys[vk] & 0x80) && !(inState.prevKeys[vk] & 0x80) ? 1 : 0;
}
int inKeyReleased(int vk) {
  return valid(vk) && !(inState.keys[vk] & 0x80) && (inState.prevKeys[vk] & 0x80) ? 1 : 0;
}
int inMouseX() { return inState.x; }
int inMouseY() { return inState.y; }
