// Push, toggle and colour buttons over the app's input snapshots.
#include "game/buttons.h"

#include <algorithm>
#include <cstdio>

#include "app/app.h"
#include "app/input.h"
#include "app/sound_hooks.h"
#include "game/board.h"
#include "game/cells.h"
#include "game/game_hooks.h"
#include "game/game_objects.h"
#include "game/placement.h"
#include "platform/input.h"

namespace {

constexpr const char* kClickSound = "DATA/click.wav";

void loadImages(imgRowCTy (&images)[2], const char* name) {
  for (int i = 0; i < 2; ++i) {
    char path[1024];
    std::snprintf(path, sizeof path, "DATA/%s%d.bmp", name ? name : "", i);
    // A missing or damaged file is reported by the loader and leaves the
    // image as it was (empty).
    images[i].LoadBMP(path);
  }
}

bool underMouse(sprImgCTy& sprite) {
  if (sprite.set != &gSprites) return false;
  const int32_t px = inMouseX(), py = inMouseY();
  // The hit test answers only a visible sprite of the depth range whose
  // area holds the point; for any other button its answer is not the
  // button, so the walk over the set is left out.
  if (!sprite.visible || sprite.z < buttonHIT_Z_FROM || sprite.z > buttonHIT_Z_TO) return false;
  const imgRect r = sprite.GetRect();
  if (px < r.x || py < r.y || int64_t(px) >= int64_t(r.x) + r.w || int64_t(py) >= int64_t(r.y) + r.h) return false;
  return gSprites.HitTest(buttonHIT_Z_FROM, buttonHIT_Z_TO, px, py, nullptr) == &sprite;
}

}  // namespace

uint8_t gHelpShown = 0;

// ---- Button -----------------------------------------------------------

Button::~Button() { LeaveSet(&sprite); }

void Button::Load(const char* name, int z) {
  loadImages(images, name);
  PlaceImageSpriteByName(&sprite, &images[0], name, z);
}

bool Button::UnderMouse() { return underMouse(sprite); }

void Button::Update() {
  if (!UnderMouse()) {
    sprite.SetImage(&images[0]);
    return;
  }
  sprite.SetImage(&images[inKeyDown(plat::VK_LBUTTON) ? 1 : 0]);
  if (inKeyReleased(plat::VK_LBUTTON)) {
    OnClick();
    appSoundHooks().playFile(kClickSound);
  }
}

// ---- ToggleButton -------------------------------------------------------

ToggleButton::~ToggleButton() { LeaveSet(&sprite); }

void ToggleButton::Load(const char* name, bool isPressed) {
  loadImages(images, name);
  PlaceImageSpriteByName(&sprite, &images[0], name, -5);
  SetPressed(isPressed);
}

void ToggleButton::SetPressed(bool isPressed) {
  pressed = isPressed ? 1 : 0;
  sprite.SetImage(&images[pressed ? 1 : 0]);
}

bool ToggleButton::UnderMouse() { return underMouse(sprite); }

void ToggleButton::Update() {
  if (pressed) return;
  if (!UnderMouse()) {
    SetPressed(pressed);
    return;
  }
  if (inKeyDown(plat::VK_LBUTTON)) sprite.SetImage(&images[pressed ? 0 : 1]);
  if (inKeyReleased(plat::VK_LBUTTON)) {
    pressed = pressed ? 0 : 1;
    if (pressed)
      OnPress();
    else
      OnRelease();
    appSoundHooks().playFile(kClickSound);
    SetPressed(pressed);
  }
}

// ---- ColorButton --------------------------------------------------------

ColorButton::ColorButton(int32_t c) : colour(c) { gColorButtons.push_back(this); }

ColorButton::~ColorButton() {
  gColorButtons.erase(std::remove(gColorButtons.begin(), gColorButtons.end(), this), gColorButtons.end());
}

void ColorButton::OnPress() {
  for (ColorButton* other : gColorButtons) {
    if (other == this) continue;
    other->pressed = 0;
    other->sprite.SetImage(&other->images[0]);
  }
  gBoard.Move(colour);
  RefreshCells();
}

// ---- actions ------------------------------------------------------------

void ExitButton::OnClick() {
  if (gApp) gApp->quit = 1;
}

void NewGameButton::OnClick() { NewGame(); }
