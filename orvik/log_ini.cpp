// The ".log.ini" verbosity file: tokeniser and parser. Sections name a
// channel ("*" the default record, "!" the global one); a value raises or
// lowers the levels of the severity named just before it, or of all three.
#include <cctype>
#include <climits>
#include <string>

#include "orvik/log.h"

namespace orvik {

// Returns the named channel's record. On first use it creates the record as a copy of the defaults
// in effect at that moment and flags it is_default.
LogLimits& LogLimitSet::entry(const std::string& name) {
  auto it = channels.find(name);
  if (it == channels.end()) {
    it = channels.emplace(name, defaults).first;
    it->second.is_default = true;
  }
  return it->second;
}

namespace {

enum TokenKind : int {
  tok_none = 0,
  tok_error = 1,
  tok_warning = 2,
  tok_info = 3,
  tok_section = 4,
  tok_comment = 6,
  tok_value = 7,
  tok_directive = 8,
  tok_end = 9,
};

struct Token {
  int kind = tok_none;
  std::string text;
};

// These are ASCII tests that ignore the locale. They take an int, so the -1 that peek() returns at
// the end of the text simply tests false.
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

class Lexer {
 public:
  Lexer(std::string_view text, std::vector<std::string>* warnings) : s_(text), warnings_(warnings) {}

  // Returns one token per call and consumes its characters. A tok_none token means something was
  // skipped and the caller should ask again. tok_end comes once only blanks remain.
  Token next() {
    Token t;
    skip_space();
    if (at_end()) {
      t.kind = tok_end;
      return t;
    }
    const int c = get();
    switch (c) {
      // A directive skips the word after '#' and the blanks after it, and keeps the rest of the
      // line as text. For example, "#load  a.ini" gives "a.ini".
      case '#':
        while (is_letter(peek())) ++p_;
        while (peek() == ' ' || peek() == '\t') ++p_;
        t.text = rest_of_line();
        t.kind = tok_directive;
        return t;
      // A bare "*" is read the same as "+*", which raises the chosen levels to the maximum.
      case '*':
        t.kind = tok_value;
        t.text = "+*";
        return t;
      case '+':
      case '-': {
        skip_space();
        if (peek() == '=') {
          // "+=" and "-=" are not supported: skipped with a warning.
          ++p_;
          warn(std::string("unsupported '") + static_cast<char>(c) + "=' skipped");
          return t;
        }
        // A sign at the very end of the text yields tok_none.
        if (at_end()) return t;
        t.kind = tok_value;
        // Blanks between the sign and the number are allowed, so "- 3" gives "-3". A sign with no
        // digits gives "+*" or "-*".
        t.text = number_part(static_cast<char>(c));
        return t;
      }
      case '=': {
        skip_space();
        char sign = 0;
        // "=" takes an optional sign: "=5" becomes "5", "=-2" becomes "-2" and "=*" becomes "+*".
        if (peek() == '+' || peek() == '-') sign = static_cast<char>(get());
        t.kind = tok_value;
        t.text = number_part(sign);
        return t;
      }
      case '/':
        // Only "//" starts a comment. A single '/' is consumed together with the character after
        // it.
        if (peek() == '/') {
          rest_of_line();
          t.kind = tok_comment;
        } else if (!at_end()) {
          ++p_;
        }
        return t;
      case ';':
        rest_of_line();
        t.kind = tok_comment;
        return t;
      case '[':
        t.kind = tok_section;
        t.text = section_name();
        return t;
      // Any word starting with e, w or i names a severity, so "e", "err" and "error" all give
      // tok_error. The rest of the word is consumed.
      case 'e':
      case 'w':
      case 'i':
        while (is_letter(peek())) ++p_;
        t.kind = c == 'e' ? tok_error : c == 'w' ? tok_warning : tok_info;
        return t;
      // Any other character is consumed alone and yields tok_none.
      default:
        return t;
    }
  }

 private:
  bool at_end() const { return p_ >= s_.size(); }
  int peek() const { return at_end() ? -1 : static_cast<unsigned char>(s_[p_]); }
  int get() { return at_end() ? -1 : static_cast<unsigned char>(s_[p_++]); }
  void skip_space() {
    while (!at_end() && is_space(peek())) ++p_;
  }
  // Returns the text up to the newline, not including it, and leaves the newline for skip_space. A
  // trailing '\r' is dropped so that CRLF text reads like LF text.
  std::string rest_of_line() {
    const std::size_t start = p_;
    while (!at_end() && s_[p_] != '\n') ++p_;
    std::string line(s_.substr(start, p_ - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  // Digits, or "*", after an optional sign; the ending character stays.
  std::string number_part(char sign) {
    skip_space();
    std::string text;
    // A "*" after the sign means the extreme: "-*" lowers fully, and anything else becomes "+*".
    if (peek() == '*') {
      ++p_;
      return sign == '-' ? "-*" : "+*";
    }
    if (sign) text += sign;
    bool digits = false;
    while (is_digit(peek())) {
      text += static_cast<char>(get());
      digits = true;
    }
    // With no digits the result is "+*" or "-*"; with no sign either, it is "*", which value_of
    // reads as 0.
    if (!digits) text += '*';
    return text;
  }
  static char unescape(int c) {
    switch (c) {
      case 'a': return '\a';
      case 'b': return '\b';
      case 'f': return '\f';
      case 'n': return '\n';
      case 'r': return '\r';
      case 't': return '\t';
      case 'v': return '\v';
      default: return static_cast<char>(c);
    }
  }
  // The name up to the closing quote or "]"; a backslash escapes the next
  // character. An unclosed name runs to the end of the text.
  std::string section_name() {
    skip_space();
    std::string name;
    // A name may be quoted with ' or " so that it can hold "]". After the closing quote, blanks
    // are skipped and one more character, taken as the "]", is consumed.
    const int quote = peek() == '"' || peek() == '\'' ? get() : 0;
    while (!at_end()) {
      int c = get();
      if (c == ']') return name;
      if (quote && c == quote) {
        skip_space();
        if (!at_end()) ++p_;  // the closing bracket
        return name;
      }
      if (c == '\\') {
        if (at_end()) break;
        // Escapes map as in C; any other escaped character stands for itself, so "\]" is a literal
        // bracket.
        c = unescape(get());
      }
      name += static_cast<char>(c);
    }
    warn("section \"" + name + "\" is not closed");
    return name;
  }
  void warn(std::string text) {
    if (warnings_) warnings_->push_back(std::move(text));
  }

  std::string_view s_;
  std::size_t p_ = 0;
  std::vector<std::string>* warnings_;
};

// Turns a value token into a number. Any two-character text ending in "*" other than "-*" gives
// INT_MAX, and "-*" gives -INT_MAX. Digits saturate, so "+99999999999" gives INT_MAX instead of
// wrapping.
int value_of(const std::string& text) {
  if (text == "-*") return -INT_MAX;
  if (text.size() == 2 && text[1] == '*') return INT_MAX;
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long magnitude = 0;
  for (; i < text.size() && is_digit(static_cast<unsigned char>(text[i])); ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > INT_MAX) magnitude = INT_MAX;  // saturate instead of overflowing
  }
  return static_cast<int>(negative ? -magnitude : magnitude);
}

// A positive value only raises a level: level 2 with "+5" becomes 5, and with "+1" stays 2. A
// negative value caps the level at -value-1: "-3" caps at 2, so 4 becomes 2 and 1 stays 1. "-*"
// caps at -1, and 0 sets the level to exactly 0.
void apply_value(int& level, int value) {
  if (value > 0) {
    if (level < value) level = value;
  } else if (value == -INT_MAX) {
    if (level > -1) level = -1;
  } else {
    const int cap = -value - 1;  // value <= 0 and > -INT_MAX, so no overflow
    if (level > cap) level = cap;
    if (value == 0) level = 0;
  }
}

}  // namespace

void parse_log_ini(std::string_view text, LogLimitSet& limits, std::vector<std::string>* warnings) {
  Lexer lexer(text, warnings);
  std::string section;
  int previous = tok_end;
  // Comment tokens leave previous unchanged, so in "e ; note" followed by "+2" on the next line,
  // the +2 still applies to error only.
  for (;;) {
    Token t = lexer.next();
    switch (t.kind) {
      case tok_end:
        return;
      case tok_section:
        section = std::move(t.text);
        // Naming a section creates its channel even if no value follows. "*" and "!" select the
        // defaults and global records instead.
        if (section != "*" && section != "!") limits.entry(section);
        previous = tok_section;
        break;
      case tok_value: {
        const int value = value_of(t.text);
        LogLimits& record = section == "!" ? limits.global : section == "*" ? limits.defaults : limits.entry(section);
        for (int severity = 0; severity < 3; ++severity) {
          // A value right after e, w or i changes only that severity (index 0, 1 or 2); otherwise
          // it changes all three. Because previous becomes tok_value afterwards, in "e +3 +4" the
          // +4 applies to all three.
          const bool chosen = (previous == tok_error && severity == 0) || (previous == tok_warning && severity == 1) ||
                              (previous == tok_info && severity == 2) ||
                              (previous != tok_error && previous != tok_warning && previous != tok_info);
          if (chosen) apply_value(record.levels[severity], value);
        }
        record.is_default = false;
        // A "*" value rewrites every channel created so far with the new defaults and re-flags it
        // is_default. Values given earlier in those channels' own sections are replaced.
        if (section == "*") {
          for (auto& [name, entry] : limits.channels) {
            entry = limits.defaults;
            entry.is_default = true;
          }
        }
        previous = tok_value;
        break;
      }
      case tok_comment:
        break;
      default:
        // Severity words, directives and skipped characters all become the previous token, but
        // only severity words select a single level.
        previous = t.kind;
        break;
    }
  }
}

}  // namespace orvik
