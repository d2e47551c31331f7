// vantrel_datagen: writes the game's data folder and, when it is missing,
// the configuration file made from the template.
//
//   vantrel_datagen --template T --out DIR [--config FILE] [--preview DIR]
//
// --config FILE is written from the template only when FILE does not exist,
// so the best result the game stores there survives a rebuild.
// --preview DIR writes PNG copies of every picture and screen mock-ups.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/datagen/data_set.h"
#include "tools/datagen/image_files.h"

namespace fs = std::filesystem;
using datagen::Bytes;

namespace {

bool writeFile(const fs::path& path, const Bytes& data) {
  const fs::path temp = path.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  return !ec;
}

int usage() {
  std::cerr << "usage: vantrel_datagen --template FILE --out DIR [--config FILE] [--preview DIR]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string templatePath, outDir, configPath, previewDir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage();
    if (arg == "--template") templatePath = argv[++i];
    else if (arg == "--out") outDir = argv[++i];
    else if (arg == "--config") configPath = argv[++i];
    else if (arg == "--preview") previewDir = argv[++i];
    else return usage();
  }
  if (templatePath.empty() || outDir.empty()) return usage();

  std::ifstream in(templatePath, std::ios::binary);
  if (!in) {
    std::cerr << "vantrel_datagen: cannot read " << templatePath << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  const std::string templateText = text.str();

  try {
    const datagen::DataSet set = datagen::makeDataSet(templateText);
    fs::create_directories(outDir);
    for (const auto& [name, data] : set.files) {
      if (!writeFile(fs::path(outDir) / name, data)) {
        std::cerr << "vantrel_datagen: cannot write " << name << "\n";
        return 1;
      }
    }
    if (!configPath.empty() && !fs::exists(configPath)) {
      if (!writeFile(configPath, Bytes(templateText.begin(), templateText.end()))) {
        std::cerr << "vantrel_datagen: cannot write " << configPath << "\n";
        return 1;
      }
    }
    if (!previewDir.empty()) {
      fs::create_directories(previewDir);
      for (const auto& [name, data] : set.files) {
        std::optional<datagen::Picture24> p;
        if (name.ends_with(".bmp") || name.ends_with(".fnt")) p = datagen::decodeBmp(data);
        if (name.ends_with(".jpg")) p = datagen::decodeJpeg(data);
        if (!p) continue;
        // Small pictures are enlarged four times to be looked at.
        const int k = p->w * p->h < 10000 ? 4 : 1;
        datagen::Picture24 big{p->w * k, p->h * k, std::vector<uint8_t>(static_cast<size_t>(p->w) * p->h * k * k * 3)};
        for (int y = 0; y < big.h; ++y)
          for (int x = 0; x < big.w; ++x) big.set(x, y, p->at(x / k, y / k));
        writeFile(fs::path(previewDir) / (name + ".png"), datagen::encodePng(big));
      }
      for (const auto& [name, picture] : set.mockups)
        writeFile(fs::path(previewDir) / ("mockup-" + name + ".png"), datagen::encodePng(picture));
    }
  } catch (const std::exception& e) {
    std::cerr << "vantrel_datagen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
