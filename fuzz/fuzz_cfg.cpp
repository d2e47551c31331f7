// Fuzzes the configuration line reader: every line parses within its
// buffers into a trimmed name and value, the stream reader agrees with the
// line parser, and a store saved and loaded again comes back unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/cfg.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_cfg: %s\n", what);
    std::abort();
  }
}

bool trimmedText(const char* s) {
  size_t n = std::strlen(s);
  if (n >= cfgLINE_SIZE) return false;
  if (n && (static_cast<unsigned char>(s[0]) <= 32 || static_cast<unsigned char>(s[n - 1]) <= 32)) return false;
  return std::strstr(s, "--") == nullptr;
}

// In a memory-backed folder when the system has one: every save flushes its
// file to the disk, which would bound the run by the disk's speed.
const std::string& tempPath() {
  static const std::string path = [] {
    std::random_device rd;
    const std::string dir = plat::is_directory("/dev/shm") ? "/dev/shm/" : plat::temp_dir();
    std::string p = dir + "fuzz_cfg_" + std::to_string(rd()) + std::to_string(rd()) + ".cfg";
    return p;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  char name[cfgLINE_SIZE];
  char value[cfgLINE_SIZE];

  // Line by line in memory.
  std::vector<std::pair<int, std::string>> expected;
  for (size_t start = 0; start < size;) {
    const void* nl = std::memchr(text + start, '\n', size - start);
    size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - text) : size;
    int kind = cfgParseLine(text + start, end - start, name, value);
    check(kind == cfgLINE_VAR || kind == cfgLINE_BLANK || kind == cfgLINE_EMPTY_NAME || kind == cfgLINE_INVALID,
          "unknown line kind");
    if (kind == cfgLINE_VAR) {
      check(*name && trimmedText(name) && !std::strchr(name, '='), "bad name");
      check(trimmedText(value), "bad value");
      expected.emplace_back(kind, std::string(name) + '\n' + value);
    } else if (kind != cfgLINE_BLANK) {
      expected.emplace_back(kind, "");
    }
    start = end + 1;
  }

  // The same bytes through a stream.
  FILE* f = std::tmpfile();
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::rewind(f);
  cfgCTy cfg;
  size_t i = 0;
  for (int kind; (kind = cfgScanLine(f, name, value)) != cfgLINE_END; ++i) {
    check(i < expected.size() && expected[i].first == kind, "stream and line parser differ");
    if (kind == cfgLINE_VAR) {
      check(expected[i].second == std::string(name) + '\n' + value, "stream and line parser differ");
      cfg.SetStr(name, value);
    }
  }
  check(i == expected.size(), "stream reader stopped early");
  std::fclose(f);

  // Save and load again; the file goes with the input, so that no run
  // leaves it behind.
  if (!cfg.Save(tempPath().c_str())) return 0;
  cfgCTy again;
  check(again.Load(tempPath().c_str()) == 0, "saved file has faulty lines");
  std::remove(tempPath().c_str());
  check(again.count == cfg.count, "round trip changed the count");
  for (uint32_t k = 0; k < cfg.count; ++k) {
    check(std::strcmp(again.items[k]->name, cfg.items[k]->name) == 0, "round trip changed a name");
    check(std::strcmp(again.items[k]->value, cfg.items[k]->value) == 0, "round trip changed a value");
  }
  return 0;
}
