// The data set the generator makes from the configuration template, built
// once for all the tests of this binary, and small readers over it.
#pragma once
#include <string>

#include "tools/datagen/data_set.h"
#include "tools/datagen/image_files.h"

namespace datagen_test {

std::string templateText();
const datagen::DataSet& generated();
const datagen::Bytes& file(const std::string& name);
// A BMP of the set, decoded (the test fails when it does not decode).
datagen::Picture24 picture(const std::string& name);

}  // namespace datagen_test
