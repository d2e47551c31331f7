// Screenshots of the frame into numbered BMP files.
#include "game/screenshot.h"

#include <cstdio>

#include "gfx/img_row.h"
#include "platform/files.h"

namespace {
constexpr int kShotWidth = 800;
constexpr int kShotHeight = 600;
}  // namespace

std::string shotSafeCaption(const std::string& caption) {
  std::string safe;
  safe.reserve(caption.size());
  for (const char ch : caption) {
    const auto c = static_cast<unsigned char>(ch);
    // Control characters, DEL and the characters that can't stand in a file name become '_'; bytes
    // above 0x7F pass, so "a:b" becomes "a_b".
    const bool bad = c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
                     c == '"' || c == '<' || c == '>' || c == '|';
    safe += bad ? '_' : ch;
  }
  if (safe.empty()) safe = "_";
  return safe;
}

std::string shotFreeName(const std::string& caption) {
  const std::string safe = shotSafeCaption(caption);
  for (int n = 0;; ++n) {
    std::string name = safe + "_" + std::to_string(n) + ".bmp";
    // Probing from 0 upwards reuses a gap such as a missing _1 beside _2; at 0x7FFFFFFF the name
    // is returned even if taken, before n overflows.
    if (!plat::file_exists(name) || n == 0x7FFFFFFF) return name;
  }
}

std::string shotSave(const std::function<void(imgCTy* shot)>& drawFrame, const std::string& caption) {
  imgRowCTy shot;
  const imgPelFmt fmt(pel_FMT_R8G8B8);
  shot.SetSize(kShotWidth, kShotHeight, &fmt);
  // A failed SetSize leaves another width or no pels, so "" is returned before anything is drawn
  // or saved.
  if (shot.width != kShotWidth || !shot.pels) return "";  // reported by SetSize
  shot.FillAll(0);
  if (drawFrame) drawFrame(&shot);
  const std::string name = shotFreeName(caption);
  return shot.SaveBMP(name.c_str()) == 0 ? name : "";
}

std::string shotSave(imgCTy* frame, const std::string& caption) {
  return shotSave(
      [frame](imgCTy* shot) {
        // A null frame leaves the shot black from FillAll.
        if (frame) frame->Draw(shot, 0, 0, nullptr);
      },
      caption);
}
