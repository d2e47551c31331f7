// The configuration template: "NAME = value" lines with "--" comments, read
// into an ordered list so the generator can place its pictures where the
// game will place them.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace datagen {

class ConfigText {
 public:
  // Parses the text; lines without '=' (after comments are cut) are skipped.
  static ConfigText parse(std::string_view text);

  bool has(std::string_view name) const;
  // Integer value of a key (names compare without case); throws
  // std::runtime_error naming the key when it is missing or not a number.
  int integer(std::string_view name) const;
  const std::string* value(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace datagen
