// Reading the configuration template.
#include "tools/datagen/config_text.h"

#include <cctype>
#include <charconv>
#include <stdexcept>

namespace datagen {

static std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

static bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Lines split on '\n' only. A trailing '\r' is removed later by trim, because isspace counts it.
ConfigText ConfigText::parse(std::string_view text) {
  ConfigText cfg;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line is taken even without a closing newline.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Everything from the first "--" is cut before '=' is looked for, so "--A = 1" is skipped.
    if (size_t c = line.find("--"); c != std::string_view::npos) line = line.substr(0, c);
    // Only the first '=' splits, so "A = b=c" stores the value "b=c".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view name = trim(line.substr(0, eq));
    if (name.empty()) continue;
    // Duplicate names are kept in file order. value() finds the first one, so later duplicates
    // never win.
    cfg.entries_.emplace_back(std::string(name), std::string(trim(line.substr(eq + 1))));
  }
  return cfg;
}

const std::string* ConfigText::value(std::string_view name) const {
  // A linear scan with case-blind comparison: "Board_X" finds "board_x".
  for (const auto& [k, v] : entries_)
    if (sameName(k, name)) return &v;
  return nullptr;
}

bool ConfigText::has(std::string_view name) const { return value(name) != nullptr; }

int ConfigText::integer(std::string_view name) const {
  const std::string* v = value(name);
  if (!v) throw std::runtime_error("configuration key missing: " + std::string(name));
  int out = 0;
  auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
  // The whole value must be an integer. "12px" fails because parsing stops at 'p', a leading '+'
  // fails, and a value outside int range fails with an error code.
  if (ec != std::errc() || p != v->data() + v->size())
    throw std::runtime_error("configuration key is not a number: " + std::string(name));
  return out;
}

}  // namespace datagen
