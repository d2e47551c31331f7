// Key tables between SDL key codes and virtual-key codes.
#include "platform/input.h"
#include "platform/sdl_internal.h"

namespace plat::detail {
namespace {
// One row of the key table: an SDL key code and the virtual-key code it stands for.
struct Pair {
  SDL_Keycode key;
  int vk;
};
// Holds the keys outside the contiguous runs handled in code. Both directions scan it in order and
// take the first match, so SDLK_KP_ENTER becomes VK_RETURN but VK_RETURN always comes back as
// SDLK_RETURN.
constexpr Pair kPairs[] = {
    {SDLK_BACKSPACE, VK_BACK},     {SDLK_TAB, VK_TAB},           {SDLK_CLEAR, VK_CLEAR},
    {SDLK_RETURN, VK_RETURN},      {SDLK_KP_ENTER, VK_RETURN},   {SDLK_PAUSE, VK_PAUSE},
    {SDLK_CAPSLOCK, VK_CAPITAL},   {SDLK_ESCAPE, VK_ESCAPE},     {SDLK_SPACE, VK_SPACE},
    {SDLK_PAGEUP, VK_PRIOR},       {SDLK_PAGEDOWN, VK_NEXT},     {SDLK_END, VK_END},
    {SDLK_HOME, VK_HOME},          {SDLK_LEFT, VK_LEFT},         {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},        {SDLK_DOWN, VK_DOWN},         {SDLK_PRINTSCREEN, VK_SNAPSHOT},
    {SDLK_INSERT, VK_INSERT},      {SDLK_DELETE, VK_DELETE},     {SDLK_LGUI, VK_LWIN},
    {SDLK_RGUI, VK_RWIN},          {SDLK_APPLICATION, VK_APPS},  {SDLK_KP_MULTIPLY, VK_MULTIPLY},
    {SDLK_KP_PLUS, VK_ADD},        {SDLK_KP_MINUS, VK_SUBTRACT}, {SDLK_KP_PERIOD, VK_DECIMAL},
    {SDLK_KP_DIVIDE, VK_DIVIDE},   {SDLK_NUMLOCKCLEAR, VK_NUMLOCK}, {SDLK_SCROLLLOCK, VK_SCROLL},
    {SDLK_LSHIFT, VK_LSHIFT},      {SDLK_RSHIFT, VK_RSHIFT},     {SDLK_LCTRL, VK_LCONTROL},
    {SDLK_RCTRL, VK_RCONTROL},     {SDLK_LALT, VK_LMENU},        {SDLK_RALT, VK_RMENU},
    {SDLK_SEMICOLON, VK_OEM_1},    {SDLK_EQUALS, VK_OEM_PLUS},   {SDLK_COMMA, VK_OEM_COMMA},
    {SDLK_MINUS, VK_OEM_MINUS},    {SDLK_PERIOD, VK_OEM_PERIOD}, {SDLK_SLASH, VK_OEM_2},
    {SDLK_BACKQUOTE, VK_OEM_3},    {SDLK_LEFTBRACKET, VK_OEM_4}, {SDLK_BACKSLASH, VK_OEM_5},
    {SDLK_RIGHTBRACKET, VK_OEM_6}, {SDLK_QUOTE, VK_OEM_7},
};
}  // namespace

// Contiguous runs are converted by their offset before the table is scanned, and an unknown key
// gives 0. For example, SDLK_F14 is one past SDLK_F13, so it gives VK_F1 + 12 + 1.
int vk_from_sdl(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
  if (key >= SDLK_F13 && key <= SDLK_F24) return VK_F1 + 12 + (key - SDLK_F13);
  // The keypad run starts at SDLK_KP_1, so SDLK_KP_5 gives VK_NUMPAD0 + 5. SDLK_KP_0 is matched on
  // its own by the next line.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (key - SDLK_KP_1);
  if (key == SDLK_KP_0) return VK_NUMPAD0;
  for (const Pair& p : kPairs)
    if (p.key == key) return p.vk;
  return 0;
}

// Reverse of vk_from_sdl. Letter codes 'A'..'Z' map to SDL's lowercase key codes, and a code
// matched by nothing gives SDLK_UNKNOWN.
SDL_Keycode sdl_from_vk(int vk) {
  if (vk >= 'A' && vk <= 'Z') return SDLK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return SDLK_0 + (vk - '0');
  if (vk >= VK_F1 && vk < VK_F1 + 12) return SDLK_F1 + (vk - VK_F1);
  // VK_F13..VK_F24 go back through their distance from VK_F1 + 12, so VK_F1 + 13 gives SDLK_F13 +
  // 1.
  if (vk >= VK_F1 + 12 && vk <= VK_F24) return SDLK_F13 + (vk - VK_F1 - 12);
  if (vk == VK_NUMPAD0) return SDLK_KP_0;
  if (vk > VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return SDLK_KP_1 + (vk - VK_NUMPAD0 - 1);
  // The generic modifier codes stand for their left key.
  if (vk == VK_SHIFT) return SDLK_LSHIFT;
  if (vk == VK_CONTROL) return SDLK_LCTRL;
  if (vk == VK_MENU) return SDLK_LALT;
  for (const Pair& p : kPairs)
    if (p.vk == vk) return p.key;
  return SDLK_UNKNOWN;
}

}  // namespace plat::detail
