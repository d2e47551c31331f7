// Message boxes: text, caption, a button set and an owner window, with the
// Win32 answer codes. With a display the box is a real SDL message box;
// without one (or in tests) the text goes to stderr and the answer comes from
// the VANTREL_MSGBOX_ANSWER setting or from answers scripted in-process, so a
// headless run never blocks.
#pragma once
#include <string>
#include <vector>

namespace plat {

// Button sets and flags (the low bits of a style word).
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_RETRYCANCEL = 0x5,
  MB_TYPEMASK = 0xF,
  MB_ICONHAND = 0x10,
  MB_ICONMASK = 0xF0,
  MB_SYSTEMMODAL = 0x1000,
  MB_TASKMODAL = 0x2000,
  MB_SETFOREGROUND = 0x10000,
};

// Answers.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5 };

// Shows a box and returns the answer. owner is an opaque window handle or
// nullptr; the box hides nothing itself (callers decide about the owner).
int message_box(void* owner, const char* text, const char* caption, unsigned style);

// The answer a headless box gives for a style: the scripted queue first,
// then VANTREL_MSGBOX_ANSWER (ok, cancel, abort, retry, ignore), then the
// default (Abort for Abort/Retry/Ignore, OK otherwise; Cancel for Retry/Cancel).
int headless_answer(unsigned style);

// Test hooks: answers to give, in order, to the next boxes (headless or
// not); every box shown is recorded with its text, caption and style.
struct ShownBox {
  std::string text, caption;
  unsigned style;
  int answer;
};
void script_answers(std::vector<int> answers);
std::vector<ShownBox> take_shown_boxes();
// Forces the headless path even when a display is present.
void set_headless(bool headless);

}  // namespace plat
