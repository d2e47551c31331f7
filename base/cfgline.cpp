// Line reader of the configuration file: splits "NAME = value -- comment"
// lines into name and value, one character at a time, so that lines of any
// length are read with bounded memory and never split.
#include <cstring>

#include "base/cfg.h"
#include "base/err.h"
#include "platform/process.h"

namespace {

// A name or value being collected into a caller's 1024-byte buffer. Blanks
// are held tentatively and dropped when nothing but blanks follows them.
class Field {
 public:
  explicit Field(char* buf) : buf_(buf) {}

  void blank(char c) {
    if (len_ < kMax)
      buf_[len_++] = c;
    else
      blanksLost_ = true;
  }
  void solid(char c) {
    if (blanksLost_ || len_ >= kMax) {
      overflow_ = true;
      return;
    }
    buf_[len_++] = c;
    kept_ = len_;
  }
  void close() {
    len_ = kept_;
    buf_[len_] = '\0';
  }
  bool overflow() const { return overflow_; }

 private:
  static constexpr size_t kMax = cfgLINE_SIZE - 1;
  char* buf_;
  size_t len_ = 0;
  size_t kept_ = 0;  // length up to the last non-blank character
  bool blanksLost_ = false;
  bool overflow_ = false;
};

// The scan of one line. feed() every character before the line end, then
// finish().
class LineScan {
 public:
  LineScan(char* name, char* value) : name_(name), value_(value) {}

  void feed(unsigned char c) {
    if (state_ == kStopped) return;
    if (c == '-') {
      if (dash_) {  // "--": the rest of the line is a comment
        dash_ = false;
        state_ = kStopped;
        return;
      }
      dash_ = true;
      return;
    }
    if (dash_) {
      dash_ = false;
      take('-');
      if (state_ == kStopped) return;
    }
    if (c == '\0') {  // the text ends at a NUL
      state_ = kStopped;
      return;
    }
    take(c);
  }

  int finish() {
    if (dash_ && state_ != kStopped) take('-');
    dash_ = false;
    if (emptyName_) return cfgLINE_EMPTY_NAME;
    switch (phase_) {
      case kBeforeName:
        return cfgLINE_BLANK;
      case kInName:
        return cfgLINE_INVALID;
      default:
        break;
    }
    name_.close();
    value_.close();
    if (name_.overflow() || value_.overflow()) return cfgLINE_INVALID;
    return cfgLINE_VAR;
  }

 private:
  enum Phase { kBeforeName, kInName, kAfterEquals, kInValue };
  enum State { kScanning, kStopped };

  static bool isBlank(unsigned char c) { return c <= 32; }

  void take(unsigned char c) {
    const bool blank = isBlank(c);
    switch (phase_) {
      case kBeforeName:
        if (blank) return;
        if (c == '=') {
          emptyName_ = true;
          state_ = kStopped;
          return;
        }
        phase_ = kInName;
        name_.solid(static_cast<char>(c));
        return;
      case kInName:
        if (c == '=') {
          phase_ = kAfterEquals;
        } else if (blank) {
          name_.blank(static_cast<char>(c));
        } else {
          name_.solid(static_cast<char>(c));
        }
        return;
      case kAfterEquals:
        if (blank) return;
        phase_ = kInValue;
        value_.solid(static_cast<char>(c));
        return;
      case kInValue:
        if (blank)
          value_.blank(static_cast<char>(c));
        else
          value_.solid(static_cast<char>(c));
        return;
    }
  }

  Field name_;
  Field value_;
  Phase phase_ = kBeforeName;
  State state_ = kScanning;
  bool dash_ = false;       // a '-' waits for the next character
  bool emptyName_ = false;  // '=' came before any name
};

}  // namespace

int cfgParseLine(const char* line, size_t length, char* name, char* value) {
  LineScan scan(name, value);
  for (size_t i = 0; i < length && line[i] != '\n'; ++i) scan.feed(static_cast<unsigned char>(line[i]));
  return scan.finish();
}

const char* cfgFaultText(int kind) {
  return kind == cfgLINE_EMPTY_NAME ? "Empty variable name" : "Invalid line";
}

int cfgScanLine(FILE* stream, char* name, char* value, long* lineNo) {
  if (!stream) return cfgLINE_END;
  for (;;) {
    LineScan scan(name, value);
    int c = std::getc(stream);
    if (c == EOF) return cfgLINE_END;
    if (lineNo) ++*lineNo;
    while (c != EOF && c != '\n') {
      scan.feed(static_cast<unsigned char>(c));
      c = std::getc(stream);
    }
    int kind = scan.finish();
    if (kind != cfgLINE_BLANK) return kind;
  }
}

int cfgReadLine(FILE* stream, char* name, char* value) {
  int kind = cfgScanLine(stream, name, value);
  if (kind == cfgLINE_VAR) return 1;
  if (kind == cfgLINE_END) return 0;
  if (errReport(errLEVEL_ERROR, "%s", cfgFaultText(kind)) == errANSWER_RETRY) plat::debug_break();
  return 0;
}
