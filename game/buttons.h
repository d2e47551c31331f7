// The game's buttons: push buttons with an action on click, and toggle
// buttons that stay pressed; the seven colour buttons are toggle buttons
// that make a move on the board.
//
// Each button shows image 0 (released) or 1 (pressed), loaded from
// "DATA/<name>0.bmp" and "DATA/<name>1.bmp", at "<name>_x", "<name>_y" in
// the game's sprite set. A button is under the mouse when the set's hit
// test (depths -91000 to 100) finds the button's own sprite there, so only
// its drawn pels count and nearer sprites cover it.
//
//   Button::Update          shows image 1 while the left button is held
//                           over it; a release over it clicks (OnClick,
//                           then the click sound)
//   ToggleButton::Update    a pressed toggle ignores the mouse; a release
//                           over a released one presses it (OnPress)
#pragma once
#include <cstdint>
#include <vector>

#include "gfx/img_row.h"
#include "gfx/spr.h"

class Button {
 public:
  Button() = default;
  // Leaves the set unless the set is already gone.
  virtual ~Button();
  Button(const Button&) = delete;
  Button& operator=(const Button&) = delete;

  virtual void OnClick() {}

  // Position from the name, both images, placed at z and shown.
  void Load(const char* name, int z);
  void Update();
  // Whether the game's set finds this button's sprite under the mouse.
  bool UnderMouse();

  imgRowCTy images[2];  // 0 released, 1 pressed
  sprImgCTy sprite;
};

class ToggleButton {
 public:
  ToggleButton() = default;
  virtual ~ToggleButton();
  ToggleButton(const ToggleButton&) = delete;
  ToggleButton& operator=(const ToggleButton&) = delete;

  virtual void OnPress() {}
  virtual void OnRelease() {}

  // As Button::Load at depth -5, the image chosen by SetPressed(pressed).
  void Load(const char* name, bool pressed);
  void SetPressed(bool pressed);
  void Update();
  bool UnderMouse();

  imgRowCTy images[2];
  sprImgCTy sprite;
  uint8_t pressed = 0;
};

// A colour button: registers itself in the colour-button list when built
// (and leaves it when destroyed); pressing it releases the others, makes a
// move with its colour and refreshes the cell pictures.
class ColorButton : public ToggleButton {
 public:
  explicit ColorButton(int32_t colour);
  ~ColorButton() override;
  void OnPress() override;

  int32_t colour;
};

// The colour buttons in the order they were built.
extern std::vector<ColorButton*> gColorButtons;
// Set by the help button, cleared by the close button; while set only the
// close button reacts.
extern uint8_t gHelpShown;

class ExitButton : public Button {
 public:
  // The main loop ends after this pass.
  void OnClick() override;
};
class NewGameButton : public Button {
 public:
  void OnClick() override;
};
class HelpButton : public Button {
 public:
  void OnClick() override { gHelpShown = 1; }
};
class CloseButton : public Button {
 public:
  void OnClick() override { gHelpShown = 0; }
};

// Depths of the hit test of the buttons: everything between the cursor
// and the background.
enum : int32_t { buttonHIT_Z_FROM = -91000, buttonHIT_Z_TO = 100 };
