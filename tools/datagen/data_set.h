// Every file of the game's data folder, made in memory from the
// configuration template, plus a mock-up of the whole screen.
#pragma once
#include <map>
#include <string>

#include "tools/datagen/bytes.h"
#include "tools/datagen/layout.h"
#include "tools/datagen/raster.h"

namespace datagen {

struct DataSet {
  std::map<std::string, Bytes> files;  // name inside DATA/ -> contents
  // The screen as the game would show it: "play" (a game under way),
  // "won" (the win banner up) and "rules" (the rules page open).
  std::map<std::string, Picture24> mockups;
};

// Names of the push buttons and their labels.
struct PushButtonSpec {
  const char* name;
  const char* label;
  int w, h;
};
const std::vector<PushButtonSpec>& pushButtons();

DataSet makeDataSet(const std::string& templateText);

}  // namespace datagen
