// Pictures of the game: one image, loaded by name from the data folder and
// shown by one sprite of the game's set.
//
// For a name N the first existing file of these is used:
//   "DATA/N.bmp"  plain image, transparent where pels equal the pel at (0, 0)
//   "DATA/N.jpg"  plain image, opaque
//   "DATA/N.tga"  alpha-run image; Load sets the sprite to draw with the
//                 per-pel alpha (dm_ALPHA), Reload switches only the image
// A name with none of them leaves the picture empty and out of the set;
// that is not reported. A file that exists but cannot be read is reported
// by its loader (a damaged JPEG or TGA through the log) and counts as none.
//
//   Picture pic;
//   pic.Load("cursor", -100000);   // placed at cursor_x, cursor_y
//   pic.SetAnchor(1, 1);
//   pic.MoveTo(mouseX, mouseY);
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "gfx/img.h"
#include "gfx/spr.h"
#include "orvik/timer.h"

class sprsCTy;

class Picture {
 public:
  // Starts the picture's timer (the first start in the process runs the
  // cycle clock's processor detection).
  Picture();
  // Detach, then the images go.
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // Loads the picture's file (a TGA file also sets the sprite's draw
  // parameters); when an image loaded, places the sprite at the name's
  // position and depth z and shows it.
  void Load(const char* name, int z);
  // Nothing for the name the picture has. Otherwise loads the new name's
  // file; when one loaded the sprite shows it and the previous images go,
  // else the previous image stays. Only the image changes: position, depth,
  // visibility and draw parameters stay.
  void Reload(const char* name);
  // Takes over the image (owned from now on) and places it as Load does.
  void PlaceImage(const char* name, imgCTy* image, int z);
  // Takes the sprite out of its set.
  void Detach();

  void SetAnchor(int x, int y) {
    anchorX = x;
    anchorY = y;
  }
  // Moves the sprite to (x, y) less the anchor, held to the placement limit.
  void MoveTo(int x, int y);
  void Show() { sprite.Show(); }
  void Hide() { sprite.Hide(); }
  bool IsVisible() const { return sprite.IsVisible() != 0; }
  bool Empty() const { return images.empty(); }
  imgCTy* Image() const { return images.empty() ? nullptr : images.front().get(); }

  std::vector<std::unique_ptr<imgCTy>> images;  // owned; the sprite shows the first
  sprImgCTy sprite;
  orvik::Timer timer;
  sprsCTy* set = nullptr;  // the game's set once placed
  int anchorX = 0;
  int anchorY = 0;
  std::string name;

 private:
  void Place(int z);
};

// The image of a picture name, or null when no file of the name exists or
// the existing one can't be read. A TGA picture asks for the per-pel alpha
// draw parameters (`setsPrm`); the others keep the sprite's.
struct PictureFile {
  std::unique_ptr<imgCTy> image;
  bool setsPrm = false;
  imgDrawPrm prm;
  std::string path;  // the file used
};
PictureFile LoadPictureFile(const char* name);
