// Fuzz target for the ".log.ini" parser: any text must parse without
// throwing, crashing or reading outside the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orvik/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvik::LogLimitSet limits;
  limits.entry("orvik.io");
  limits.entry("exception");
  std::vector<std::string> warnings;
  orvik::parse_log_ini(std::string_view(reinterpret_cast<const char*>(data), size), limits, &warnings);
  // Levels only move between -1 (off) and INT_MAX.
  auto check = [](const orvik::LogLimits& record) {
    for (int level : record.levels)
      if (level < -1) __builtin_trap();
  };
  check(limits.global);
  check(limits.defaults);
  for (const auto& entry : limits.channels) check(entry.second);
  return 0;
}
