// Keyboard and mouse polling: once per main-loop pass (while the window may
// take input) a snapshot of all 256 virtual keys and of the mouse position
// is taken; the accessors compare it with the previous snapshot. Mouse
// buttons are virtual keys like any other. A key pressed and released
// between two polls counts as down at the next poll and as released at the
// one after, so a quick click still reads as one press and one release.
#pragma once
#include <cstdint>

struct InputState {
  uint8_t initialised = 0;
  int prevX = 0, prevY = 0;  // position of the previous snapshot
  int x = 0, y = 0;          // position of the current snapshot (client coordinates)
  uint8_t keys[256] = {};      // 0x80 when the key counted as down at the snapshot
  uint8_t prevKeys[256] = {};  // keys of the previous snapshot
};

// The one input record; all zero before the first poll.
extern InputState inState;

// Clears the record once (positions and keys 0) and marks it initialised.
void inInit(InputState* state);
// A new snapshot: the position (the previous one when none can be read)
// and, for every key, down when the system reports it down now or pressed
// since the last query.
void inPoll(InputState* state);
// inPoll of inState.
void inUpdate();
// A pass without a poll (the window may not take input): the snapshot keeps
// its keys and position, but nothing reads as pressed or released any more,
// and whatever the system latched meanwhile is dropped, so input given
// while the window is not in front is never taken later. On inState.
void inHold();

// Readings of inState; keys outside 0..255 read as up.
int inKeyDown(int vk);
int inKeyPressed(int vk);   // down now, up at the previous snapshot
int inKeyReleased(int vk);  // up now, down at the previous snapshot
int inMouseX();
int inMouseY();
