// The generated data set shared by the tests.
#include "generated_data.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace datagen_test {

std::string templateText() {
  // Binary mode reads the template byte for byte; a missing file throws.
  std::ifstream in(DATAGEN_TEMPLATE, std::ios::binary);
  if (!in) throw std::runtime_error("template missing: " DATAGEN_TEMPLATE);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const datagen::DataSet& generated() {
  // Built on the first call and reused by every later call in the binary.
  static const datagen::DataSet set = datagen::makeDataSet(templateText());
  return set;
}

const datagen::Bytes& file(const std::string& name) {
  auto it = generated().files.find(name);
  // An unknown name throws, naming the file.
  if (it == generated().files.end()) throw std::runtime_error("not generated: " + name);
  return it->second;
}

datagen::Picture24 picture(const std::string& name) {
  auto p = datagen::decodeBmp(file(name));
  if (!p) throw std::runtime_error("not a 24-bit BMP: " + name);
  return *p;
}

}  // namespace datagen_test
