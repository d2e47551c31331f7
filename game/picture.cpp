// Pictures: file choice by name, loading, placing and reloading.
#include "game/picture.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <ostream>

#include "game/game_objects.h"
#include "game/placement.h"
#include "gfx/img_alpha.h"
#include "gfx/img_row.h"
#include "orvik/exception.h"
#include "orvik/log.h"
#include "platform/files.h"

namespace {

std::string dataPath(const char* name, const char* ext) {
  char path[1024];
  // snprintf truncates a name too long for the 1024-byte buffer; "bkg" with "bmp" gives
  // "DATA/bkg.bmp".
  std::snprintf(path, sizeof path, "DATA/%s.%s", name, ext);
  return path;
}

// Runs a decoder load; its exceptions have been logged where they were
// thrown, so here the picture is only left out.
template <class F>
bool decoded(const std::string& path, F load) {
  try {
    // A nonzero decoder result counts as a failure like a thrown exception; both leave the picture
    // out.
    return load() == 0;
  } catch (const std::exception& e) {
    orvik::log_warning().entry() << "picture '" << path << "' left out: " << e.what() << std::endl;
  } catch (...) {
    orvik::log_warning().entry() << "picture '" << path << "' left out" << std::endl;
  }
  return false;
}

}  // namespace

PictureFile LoadPictureFile(const char* name) {
  PictureFile out;
  const char* n = name ? name : "";
  // The first existing file decides, so a bmp that fails to load returns empty without a jpg or
  // tga of the same name being tried.
  if (std::string path = dataPath(n, "bmp"); plat::file_exists(path)) {
    auto img = std::make_unique<imgRowCTy>();
    if (img->LoadBMP(path.c_str()) != 0) return out;  // reported by the loader
    // Every pel equal to the top-left one becomes transparent; an empty image gets no key because
    // it has no pel at (0, 0).
    if (img->width > 0 && img->height > 0) img->SetColorKey(img->PelAtXY(0, 0));
    out.image = std::move(img);
    out.path = path;
    return out;
  }
  if (std::string path = dataPath(n, "jpg"); plat::file_exists(path)) {
    auto img = std::make_unique<imgRowCTy>();
    if (!decoded(path, [&] { return img->LoadJPG(path.c_str()); })) return out;
    out.image = std::move(img);
    out.path = path;
    return out;
  }
  if (std::string path = dataPath(n, "tga"); plat::file_exists(path)) {
    auto img = std::make_unique<imgAlpha>();
    if (!decoded(path, [&] { return img->LoadTGA(path.c_str()); })) return out;
    out.image = std::move(img);
    out.setsPrm = true;
    out.prm.mode = dm_ALPHA;
    out.path = path;
    return out;
  }
  return out;
}

Picture::Picture() { timer.Start(); }

Picture::~Picture() {
  Detach();
  sprite.image = nullptr;
  images.clear();
}

void Picture::Place(int z) {
  PlaceImageSpriteByName(&sprite, images.front().get(), name.c_str(), z);
  set = &gSprites;
}

void Picture::Load(const char* pictureName, int z) {
  name = pictureName ? pictureName : "";
  PictureFile file = LoadPictureFile(name.c_str());
  if (file.image) {
    if (file.setsPrm) sprite.SetDrawPrm(file.prm);
    images.push_back(std::move(file.image));
  }
  // Only a sprite not yet in a set is placed, so a second Load keeps the position and depth, and
  // its image goes behind the one shown.
  if (!images.empty() && !sprite.set) Place(z);
}

void Picture::Reload(const char* pictureName) {
  const std::string wanted = pictureName ? pictureName : "";
  if (wanted == name) return;
  name = wanted;
  PictureFile file = LoadPictureFile(name.c_str());
  if (!file.image) return;
  // The sprite switches to the new image before the old ones are cleared, so it never points at a
  // freed image.
  sprite.SetImage(file.image.get());
  images.clear();
  images.push_back(std::move(file.image));
}

void Picture::PlaceImage(const char* pictureName, imgCTy* image, int z) {
  name = pictureName ? pictureName : "";
  if (!image) return;
  sprite.image = nullptr;
  images.clear();
  // The vector takes ownership of the raw pointer, so the caller must not delete it afterwards.
  images.emplace_back(image);
  if (!sprite.set) {
    Place(z);
  } else {
    sprite.SetImage(image);
    sprite.SetZ(z);
  }
}

void Picture::MoveTo(int x, int y) {
  // The subtraction runs in 64 bits so an anchor near the int limits cannot overflow; x = 100 with
  // anchorX = 1 moves to 99.
  sprite.Move(HoldPlacement(int64_t{x} - anchorX), HoldPlacement(int64_t{y} - anchorY));
}

void Picture::Detach() {
  if (set) LeaveSet(&sprite);
  set = nullptr;
}
