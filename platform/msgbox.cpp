// Message boxes over SDL_ShowMessageBox, with a headless policy.
#include "platform/msgbox.h"

#include <SDL.h>

#include <cstdio>
#include <deque>
#include <mutex>
#include <strings.h>

#include "platform/process.h"

namespace plat {
namespace {
// g_lock guards the script queue and the record of shown boxes, and it is never held while a box
// is on screen.
std::mutex g_lock;
std::deque<int> g_script;
std::vector<ShownBox> g_shown;
bool g_force_headless = false;

// A display is assumed only when DISPLAY or WAYLAND_DISPLAY is set and SDL_VIDEODRIVER is unset or
// names neither the dummy nor the offscreen driver.
bool display_available() {
  if (g_force_headless) return false;
  if (!has_env("DISPLAY") && !has_env("WAYLAND_DISPLAY")) return false;
  const std::string drv = get_env("SDL_VIDEODRIVER");
  return drv.empty() || (drv != "dummy" && drv != "offscreen");
}

int default_answer(unsigned type) {
  switch (type) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_RETRYCANCEL: return IDCANCEL;
    default: return IDOK;
  }
}

// Limits the environment answer to the buttons this type offers; any other value falls back to the
// default.
bool allowed(unsigned type, int answer) {
  switch (type) {
    case MB_ABORTRETRYIGNORE: return answer == IDABORT || answer == IDRETRY || answer == IDIGNORE;
    case MB_RETRYCANCEL: return answer == IDRETRY || answer == IDCANCEL;
    case MB_OKCANCEL: return answer == IDOK || answer == IDCANCEL;
    default: return answer == IDOK;
  }
}

int show_sdl(const char* text, const char* caption, unsigned style) {
  std::vector<SDL_MessageBoxButtonData> buttons;
  switch (style & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
      // Button ids are the answer codes, so the chosen id is returned unchanged.
      buttons = {{0, IDABORT, "Abort"}, {0, IDRETRY, "Retry"}, {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDIGNORE, "Ignore"}};
      break;
    case MB_RETRYCANCEL:
      buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDRETRY, "Retry"}, {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}};
      break;
    case MB_OKCANCEL:
      buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"}, {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}};
      break;
    default:
      buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"}};
      break;
  }
  SDL_MessageBoxData data{};
  data.flags = (style & MB_ICONMASK) == MB_ICONHAND ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  data.title = caption;
  data.message = text;
  data.numbuttons = static_cast<int>(buttons.size());
  data.buttons = buttons.data();
  int hit = -1;
  // A failure returns -1 so that message_box falls back to stderr and the headless answer.
  if (SDL_ShowMessageBox(&data, &hit) != 0) return -1;
  // Closing the box without a button gives a negative id. The default answer is then used, with
  // Abort turned into Ignore, so closing an Abort/Retry/Ignore box answers IDIGNORE.
  if (hit < 0) return default_answer(style & MB_TYPEMASK) == IDABORT ? IDIGNORE : default_answer(style & MB_TYPEMASK);
  return hit;
}
}  // namespace

int headless_answer(unsigned style) {
  const unsigned type = style & MB_TYPEMASK;
  {
    std::lock_guard<std::mutex> g(g_lock);
    // Scripted answers are used once each, as given, without the allowed() check.
    if (!g_script.empty()) {
      int a = g_script.front();
      g_script.pop_front();
      return a;
    }
  }
  const std::string env = get_env("VANTREL_MSGBOX_ANSWER");
  static const struct { const char* name; int answer; } names[] = {
      {"ok", IDOK}, {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY}, {"ignore", IDIGNORE}};
  // The match ignores case, and an unset or unknown value matches no name.
  for (const auto& n : names)
    if (strcasecmp(env.c_str(), n.name) == 0 && allowed(type, n.answer)) return n.answer;
  return default_answer(type);
}

int message_box(void* /*owner*/, const char* text, const char* caption, unsigned style) {
  text = text ? text : "";
  caption = caption ? caption : "";
  bool scripted;
  {
    std::lock_guard<std::mutex> g(g_lock);
    // A pending script skips the real box, so the scripted answer is used even when a display
    // exists.
    scripted = !g_script.empty();
  }
  int answer = -1;
  if (!scripted && display_available()) answer = show_sdl(text, caption, style);
  // A negative answer means no box was shown or SDL failed.
  if (answer < 0) {
    std::fprintf(stderr, "[%s]\n%s\n", caption, text);
    answer = headless_answer(style);
  }
  std::lock_guard<std::mutex> g(g_lock);
  g_shown.push_back({text, caption, style, answer});
  return answer;
}

void script_answers(std::vector<int> answers) {
  std::lock_guard<std::mutex> g(g_lock);
  // The new list replaces any unused answers instead of appending to them.
  g_script.assign(answers.begin(), answers.end());
}

std::vector<ShownBox> take_shown_boxes() {
  std::lock_guard<std::mutex> g(g_lock);
  std::vector<ShownBox> r;
  // The swap hands over the record and leaves it empty.
  r.swap(g_shown);
  return r;
}

void set_headless(bool headless) { g_force_headless = headless; }

}  // namespace plat
