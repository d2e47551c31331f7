// Path resolution: '\' separators and case-insensitive component lookup, as
// file names behave on the system the data was made for.
#include "orvik/path.h"

#include <filesystem>
#include <system_error>

namespace orvik {
namespace {

// Folds only ASCII A-Z to lower case; every other byte, including those above 127, must match
// exactly, and strings of different lengths never match.
bool same_without_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The error_code overload makes a path that cannot be examined read as absent instead of throwing.
bool exists(const std::string& p) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(p), ec);
}

}  // namespace

std::string resolve_path(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  // Empty paths and paths that exist as written come back with only their separators changed,
  // without any directory scan.
  if (p.empty() || exists(p)) return p;

  // Walk the components; stop matching at the first one that matches
  // nothing, keeping the rest as written.
  std::string out;
  size_t pos = 0;
  if (p[0] == '/') {
    out = "/";
    pos = 1;
  }
  bool matching = true;
  // The <= lets the text after the last '/' count as the final component; with
  // DATA/Sound/start.wav on disk, data\sound\Start.WAV becomes DATA/Sound/start.wav, one directory
  // scan per component.
  while (pos <= p.size()) {
    size_t next = p.find('/', pos);
    if (next == std::string::npos) next = p.size();
    std::string comp = p.substr(pos, next - pos);
    bool last = next >= p.size();
    if (!comp.empty()) {
      std::string base = out;
      std::string candidate = base + comp;
      // '.' and '..' are kept as written; the first directory entry that matches without case
      // wins, and a directory that cannot be read counts as no match.
      if (matching && comp != "." && comp != ".." && !exists(candidate)) {
        std::string found;
        std::error_code ec;
        std::filesystem::directory_iterator it(base.empty() ? std::filesystem::path(".") : std::filesystem::path(base), ec);
        for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
          std::string name = it->path().filename().string();
          if (same_without_case(name, comp)) {
            found = name;
            break;
          }
        }
        if (found.empty())
          matching = false;
        else
          candidate = base + found;
      }
      out = candidate;
      if (!last) out += '/';
    } else if (!last && !out.empty() && out.back() != '/') {
      out += '/';
    }
    pos = next + 1;
  }
  return out;
}

}  // namespace orvik
