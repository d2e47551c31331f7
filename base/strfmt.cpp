// The printf-like engine: walks the format once, fetches each argument from
// the argument source with its type, builds the text of a conversion and
// writes padding, sign or prefix, quotes and the (case- and code-page-
// converted) text through the sink.
#include "base/strfmt.h"

#include <climits>
#include <cstring>

#include "base/err.h"

namespace {

// Per-thread settings and results: its mode is added to every call's mode, and produced receives
// each call's character count.
thread_local StrFormatContext t_context;

// Widths and precisions saturate here: no real format comes near it, and a
// huge width must not overflow the arithmetic below.
constexpr int kMaxWidth = 1000000;
// Text of one conversion (numbers, trimmed texts, repeated characters).
constexpr size_t kConvBuf = 512;

enum : unsigned {
  F_PLUS = 1, F_SPACE = 2, F_LEFT = 4, F_CENTER = 8, F_ALT = 0x10, F_ZERO = 0x20, F_QUOTE = 0x40,
};

// The sink with counting: once the sink refuses a character it is not
// called again, but the characters are still counted.
struct Out {
  // Called once per character; returning false closes the output for the rest of the call.
  StrSink sink;
  void* target;
  bool open = true;
  // Counts every character the format produces, written or refused; it becomes the return value
  // and the %n value.
  int64_t count = 0;

  void put(char c) {
    ++count;
    if (open && !sink(target, c)) open = false;
  }
  // Stops calling the sink as soon as it closes and adds the remaining repeats to the count in one
  // step, so a huge width costs no loop.
  void repeat(char c, int64_t n) {
    for (; n > 0 && open; --n) put(c);
    if (n > 0) count += n;  // refused: counted only
  }
  void text(const char* s) {
    while (*s) put(*s++);
  }
};

// Settings of one conversion as parsed from the format; a precision of -1 means none was given.
struct Spec {
  unsigned flags = 0;
  int width = 0;
  int precision = -1;
  bool is64 = false;
  bool sizeGiven = false;  // an explicit 32- or 64-bit modifier
  bool longL = false;      // 'l'
  bool wide = false;
  StrArgVia via = StrArgVia::Value;
  // The call's mode, copied in so that emit can apply the code-page conversions.
  int mode = 0;
};

// The characters of a conversion's text: narrow, or the low bytes of wide.
struct TextRef {
  const char* s = nullptr;
  const char16_t* w = nullptr;
  size_t len = 0;
  unsigned char at(size_t i) const {
    return s ? static_cast<unsigned char>(s[i]) : static_cast<unsigned char>(w[i] & 0xFF);
  }
};

// Upper-casing comes before the code-page tables; when both table bits are set, both tables are
// applied in this order.
unsigned char convert_char(unsigned char c, bool upper, int mode) {
  if (upper) c = static_cast<unsigned char>(chrUpper(c));
  if (mode & strMODE_CP1251_TO_866) c = strCp1251To866[c];
  if (mode & strMODE_CP866_TO_1251) c = strCp866To1251[c];
  return c;
}

// Writes one conversion: padding to fill the width, the prefix, optional quotes, the text, then
// any right padding. The width counts prefix and text but not the quotes. With width 6, prefix "-"
// and text "42", pad is 3: "   -42" by default, "-42   " with '-', " -42  " with '=', and "-00042"
// with '0'.
void emit(Out& out, const Spec& sp, const char* prefix, const TextRef& text, bool upper) {
  const size_t plen = std::strlen(prefix);
  int64_t pad = static_cast<int64_t>(sp.width) - static_cast<int64_t>(plen) - static_cast<int64_t>(text.len);
  if (pad < 0) pad = 0;
  int64_t before = pad, after = 0;
  if (sp.flags & F_LEFT) {
    before = 0;
    after = pad;
  } else if (sp.flags & F_CENTER) {
    before = pad / 2;
    after = pad - before;
  }
  // With zero fill the prefix goes before the zeros, so a sign or 0x stays at the left edge.
  if (sp.flags & F_ZERO) {
    out.text(prefix);
    out.repeat('0', before);
  } else {
    out.repeat(' ', before);
    out.text(prefix);
  }
  if (sp.flags & F_QUOTE) out.put('"');
  for (size_t i = 0; i < text.len; ++i) {
    if (!out.open) {  // the rest of the text is counted, not written
      out.count += static_cast<int64_t>(text.len - i);
      break;
    }
    out.put(static_cast<char>(convert_char(text.at(i), upper, sp.mode)));
  }
  if (sp.flags & F_QUOTE) out.put('"');
  out.repeat(' ', after);
}

// Digits of v in the base into the end of buf; returns the first digit.
char* digits(uint64_t v, unsigned base, bool upper, char* end) {
  static const char lower[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  static const char upperd[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const char* set = upper ? upperd : lower;
  // Digits are written backwards from the end; the do-while gives one digit for 0, and base 2
  // takes up to 64 digits.
  char* p = end;
  do {
    *--p = set[v % base];
    v /= base;
  } while (v);
  return p;
}

// Values here are never negative: callers pass absolute widths or non-negative precisions.
int clamp_width(int64_t v) { return v > kMaxWidth ? kMaxWidth : static_cast<int>(v); }

// Parses decimal digits, saturating.
int parse_number(const char*& p) {
  int64_t v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p++ - '0');
    // Saturating inside the loop keeps v from overflowing on a long run of digits.
    if (v > kMaxWidth) v = kMaxWidth;
  }
  return static_cast<int>(v);
}

// Length of the text up to its first zero, at most precision characters and, when an end pointer
// is given, no further than end. An end before s gives 0, and "hello" with precision 3 gives 3.
size_t text_length(const char* s, const char* end, int precision) {
  const size_t limit = precision >= 0 ? static_cast<size_t>(precision) : SIZE_MAX;
  size_t endLimit = SIZE_MAX;
  if (end) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(s), b = reinterpret_cast<uintptr_t>(end);
    endLimit = b >= a ? static_cast<size_t>(b - a) : 0;
  }
  const size_t cap = limit < endLimit ? limit : endLimit;
  size_t n = 0;
  while (n < cap && s[n]) ++n;
  return n;
}

// The same rules for 16-bit text; the byte distance to end is turned into a count of characters.
size_t wtext_length(const char16_t* s, const char16_t* end, int precision) {
  const size_t limit = precision >= 0 ? static_cast<size_t>(precision) : SIZE_MAX;
  size_t endLimit = SIZE_MAX;
  if (end) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(s), b = reinterpret_cast<uintptr_t>(end);
    endLimit = b >= a ? static_cast<size_t>((b - a) / sizeof(char16_t)) : 0;
  }
  const size_t cap = limit < endLimit ? limit : endLimit;
  size_t n = 0;
  while (n < cap && s[n]) ++n;
  return n;
}

// Floating-point conversions are not supported: they stop the whole format.
bool is_float_conversion(char c) {
  switch (c) {
    case 'E': case 'F': case 'G': case 'R': case 'e': case 'f': case 'g': case 'r': return true;
    default: return false;
  }
}

class Engine {
 public:
  Engine(StrSink sink, void* target, int mode, StrArgSource* args) : out_{sink, target}, mode_(mode), args_(args) {}

  // Copies literal text through the sink and hands each '%' to conversion. In CRLF mode a lone
  // '\n' becomes "\r\n", while a '\n' that already follows '\r' is left alone, so "a\r\nb" is not
  // doubled.
  void run(const char* p) {
    bool prevCR = false;
    while (*p) {
      const char c = *p++;
      if (c != '%') {
        if (c == '\n' && (mode_ & strMODE_CRLF) && !prevCR) out_.put('\r');
        out_.put(c);
        prevCR = c == '\r';
        continue;
      }
      // A conversion between '\r' and '\n' breaks the pair, so that '\n' gets its own '\r'.
      prevCR = false;
      if (!conversion(p)) return;
    }
  }

  int status() const { return status_; }
  int64_t count() const { return out_.count; }

 private:
  // Fetches an argument; on failure notes the status and switches every
  // later conversion of the call off.
  bool fetch(StrArgType type, StrArgVia via, StrArgValue& v) {
    // Once a fetch has failed, no later conversion of the call fetches an argument or prints.
    if (failed_) return false;
    int r = args_ ? args_->next(type, via, v) : strSTATUS_NO_ARGUMENT;
    if (r == 0) return true;
    fail(r);
    return false;
  }
  void fail(int status) {
    failed_ = true;
    // Only the first status is kept.
    if (!status_) status_ = status;
  }

  // One conversion from just after the '%'. Returns false when formatting stops.
  bool conversion(const char*& p) {
    // Parsing runs in full even after an earlier failure, so the format pointer always ends just
    // after this conversion.
    Spec sp;
    sp.mode = mode_;
    bool ok = !failed_;
    // Flags.
    for (bool more = true; more;) {
      switch (*p) {
        case '+': sp.flags |= F_PLUS; break;
        case ' ': sp.flags |= F_SPACE; break;
        case '-': sp.flags |= F_LEFT; break;
        case '=': sp.flags |= F_CENTER; break;
        case '#': sp.flags |= F_ALT; break;
        case '0': sp.flags |= F_ZERO; break;
        case '"': case '\'': sp.flags |= F_QUOTE; break;
        // '&' and '^' choose how the argument is passed: through a pointer, or as a function that
        // returns it.
        case '&': sp.via = StrArgVia::Pointer; break;
        case '^': sp.via = StrArgVia::Function; break;
        default: more = false; continue;
      }
      ++p;
    }
    // Width.
    if (*p == '*') {
      ++p;
      StrArgValue v{};
      // A negative '*' width means left alignment with its absolute size. The 64-bit copy lets
      // INT32_MIN be negated, and the result is capped at kMaxWidth.
      if (ok && fetch(StrArgType::Int32, StrArgVia::Value, v)) {
        int64_t w = v.i32;
        if (w < 0) {
          sp.flags |= F_LEFT;
          w = -w;
        }
        sp.width = clamp_width(w);
      } else {
        ok = false;
      }
    } else {
      sp.width = parse_number(p);
    }
    // Precision.
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        ++p;
        StrArgValue v{};
        // A negative '*' precision counts as none given.
        if (ok && fetch(StrArgType::Int32, StrArgVia::Value, v))
          sp.precision = v.i32 < 0 ? -1 : clamp_width(v.i32);
        else
          ok = false;
      } else {
        sp.precision = parse_number(p);
      }
    }
    // Length modifiers and the conversion character.
    char conv = 0;
    for (bool more = true; more;) {
      const char c = *p;
      // A format that ends inside a conversion stops everything with strSTATUS_FORMAT.
      if (!c) return stop(strSTATUS_FORMAT);
      ++p;
      switch (c) {
        // 'l' also marks segment:offset output for %p, then falls through to the 32-bit size.
        case 'l': sp.longL = true; [[fallthrough]];
        case 'r': sp.is64 = false; sp.sizeGiven = true; break;
        case 'L': sp.is64 = true; sp.sizeGiven = true; break;
        // "I64" is a 64-bit size; a lone 'I' is taken as the conversion character.
        case 'I':
          if (p[0] == '6' && p[1] == '4') {
            p += 2;
            sp.is64 = true;
            sp.sizeGiven = true;
          } else {
            conv = 'I';
            more = false;
          }
          break;
        case 'N': case 'F': case '&': sp.via = StrArgVia::Pointer; break;
        case '^': sp.via = StrArgVia::Function; break;
        case 'w': sp.wide = true; break;
        // '*' here takes the conversion character itself from the next argument, using its low
        // byte.
        case '*': {
          StrArgValue v{};
          if (ok && fetch(StrArgType::Int32, StrArgVia::Value, v))
            conv = static_cast<char>(v.i32 & 0xFF);
          else
            ok = false;
          more = false;
          break;
        }
        default: conv = c; more = false; break;
      }
    }
    // Checked before ok, so a float conversion stops the format even after an argument failure.
    if (is_float_conversion(conv)) return stop(strSTATUS_FORMAT);
    // A failed width, precision or conversion argument skips this conversion, but the literal text
    // of the rest of the format is still written.
    if (!ok) return true;
    convert(sp, conv);
    return true;
  }

  bool stop(int status) {
    if (!status_) status_ = status;
    return false;
  }

  void convert(const Spec& sp, char conv) {
    char buf[kConvBuf];
    // Digits are built backwards from end, and the byte at end stays zero.
    char* const end = buf + sizeof buf - 1;
    *end = 0;
    TextRef t;
    const char* prefix = "";
    const bool alt = sp.flags & F_ALT;
    switch (conv) {
      case '%':
        out_.put('%');
        return;
      case 'n': {
        StrArgValue v{};
        if (!fetch(StrArgType::IntOut, StrArgVia::Value, v)) return;
        // The count saturates at INT32_MAX; a null target is skipped.
        if (v.out) *v.out = out_.count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(out_.count);
        return;
      }
      case 'd': case 'i': {
        StrArgValue v{};
        if (!fetch(sp.is64 ? StrArgType::Int64 : StrArgType::Int32, sp.via, v)) return;
        const int64_t value = sp.is64 ? v.i64 : v.i32;
        // Negation is done on the unsigned value, so the most negative 64-bit value also gets its
        // magnitude: -5 gives 5, and INT64_MIN gives 2^63.
        uint64_t mag = static_cast<uint64_t>(value);
        if (value < 0) {
          mag = 0 - mag;
          prefix = "-";
        } else if (sp.flags & F_PLUS) {
          prefix = "+";
        } else if (sp.flags & F_SPACE) {
          prefix = " ";
        }
        t.s = digits(mag, 10, false, end);
        t.len = static_cast<size_t>(end - t.s);
        emit(out_, sp, prefix, t, alt);
        return;
      }
      case 'u': case 'o': case 'x': case 'X': case 'b': case 'z': case 'Z': {
        StrArgValue v{};
        if (!fetch(sp.is64 ? StrArgType::Int64 : StrArgType::Int32, sp.via, v)) return;
        // A 32-bit value goes through uint32_t, so -1 prints as 4294967295 rather than being
        // sign-extended.
        const uint64_t value = sp.is64 ? static_cast<uint64_t>(v.i64) : static_cast<uint32_t>(v.i32);
        unsigned base = 10;
        switch (conv) {
          case 'o': base = 8; if (alt) prefix = "0"; break;
          // A zero value gets no 0x or 0z prefix, while octal's "0" prefix is added even for zero.
          // With '#', %#x of 255 prints "0xFF": the prefix is written as given, but the digits are
          // upper-case.
          case 'x': case 'X': base = 16; if (alt && value) prefix = "0x"; break;
          case 'b': base = 2; break;
          case 'z': case 'Z': base = 36; if (alt && value) prefix = "0z"; break;
          default: break;
        }
        const bool upper = alt || conv == 'X' || conv == 'Z';
        t.s = digits(value, base, upper, end);
        t.len = static_cast<size_t>(end - t.s);
        emit(out_, sp, prefix, t, upper);
        return;
      }
      case 'p': case 'P': {
        StrArgValue v{};
        uint64_t value;
        // With a size modifier the value is fetched as a 32- or 64-bit integer; otherwise it is
        // fetched as a pointer.
        if (sp.sizeGiven) {
          if (!fetch(sp.is64 ? StrArgType::Int64 : StrArgType::Int32, sp.via, v)) return;
          value = sp.is64 ? static_cast<uint64_t>(v.i64) : static_cast<uint32_t>(v.i32);
        } else {
          if (!fetch(StrArgType::Pointer, sp.via, v)) return;
          value = v.ptr;
        }
        Spec zs = sp;
        // Zero padding is forced, so a width gives leading zeros: %8p of 0x1f gives "0000001f".
        zs.flags |= F_ZERO;
        const bool upper = alt || conv == 'P';
        if (sp.longL) {
          // Segment and offset: four digits, ':' and eight digits.
          char* p = digits(value & 0xFFFFFFFFu, 16, upper, end);
          while (p > end - 8) *--p = '0';
          *--p = ':';
          // The segment is bits 32 to 47 of the value, padded to four digits. With a 32-bit fetch
          // it is 0000, so 0x12345 gives "0000:00012345".
          char* q = digits((value >> 32) & 0xFFFF, 16, upper, p);
          while (q > p - 4) *--q = '0';
          t.s = q;
        } else {
          t.s = digits(value, 16, upper, end);
        }
        t.len = static_cast<size_t>(end - t.s);
        emit(out_, zs, prefix, t, upper);
        return;
      }
      case 'c': case 'C': {
        StrArgValue v{};
        if (!fetch(sp.is64 ? StrArgType::Int64 : StrArgType::Int32, sp.via, v)) return;
        const char ch = static_cast<char>(sp.is64 ? v.i64 & 0xFF : v.i32 & 0xFF);
        // Character 0x1A prints as the five characters "<eof>".
        const char* unit = ch == 0x1A ? "<eof>" : nullptr;
        const size_t unitLen = unit ? 5 : 1;
        // The precision is a repeat count: %.3c of 'x' gives "xxx", and %.0c gives nothing.
        // Repeats stop when the 511-byte buffer is full, which is 102 repeats for "<eof>".
        size_t times = sp.precision >= 0 ? static_cast<size_t>(sp.precision) : 1;
        if (times * unitLen > kConvBuf - 1) times = (kConvBuf - 1) / unitLen;
        size_t n = 0;
        for (size_t i = 0; i < times; ++i) {
          if (unit) {
            std::memcpy(buf + n, unit, unitLen);
          } else {
            buf[n] = ch;
          }
          n += unitLen;
        }
        t.s = buf;
        t.len = n;
        emit(out_, sp, prefix, t, alt || conv == 'C');
        return;
      }
      case 's': case 'S': {
        StrArgValue v{};
        const StrArgType type = sp.wide ? StrArgType::WText : StrArgType::Text;
        if (!fetch(type, sp.via, v)) return;
        StrArgValue e{};
        // With '#', a second argument of the same type is fetched as the end pointer that limits
        // the text.
        if (alt && !fetch(type, sp.via, e)) return;
        // A null text prints as NULL, ignoring precision and end.
        if (sp.wide ? v.wtext == nullptr : v.text == nullptr) {
          t.s = "NULL";
          t.len = 4;
        } else if (sp.wide) {
          t.w = v.wtext;
          t.len = wtext_length(v.wtext, alt ? e.wtext : nullptr, sp.precision);
        } else {
          t.s = v.text;
          t.len = text_length(v.text, alt ? e.text : nullptr, sp.precision);
        }
        // With ' ', characters up to 32 are trimmed from both ends and one space is added on each
        // side, so "  ab\t" gives " ab ". At most 509 characters are kept, so the result fits the
        // buffer.
        if (sp.flags & F_SPACE) {
          size_t a = 0, b = t.len;
          while (a < b && t.at(a) <= 32) ++a;
          while (b > a && t.at(b - 1) <= 32) --b;
          size_t n = b - a;
          if (n > kConvBuf - 3) n = kConvBuf - 3;
          buf[0] = ' ';
          for (size_t i = 0; i < n; ++i) buf[1 + i] = static_cast<char>(t.at(a + i));
          buf[1 + n] = ' ';
          t = TextRef{buf, nullptr, n + 2};
        }
        // '#' or 'S' upper-cases the text on output.
        emit(out_, sp, prefix, t, alt || conv == 'S');
        return;
      }
      default:
        // Unknown conversion: an empty text padded to the width.
        emit(out_, sp, prefix, t, false);
        return;
    }
  }

  Out out_;
  int mode_;
  StrArgSource* args_;
  // First failure status of the call, 0 when there is none.
  int status_ = 0;
  // Set by the first failed fetch; it blocks every later fetch and conversion.
  bool failed_ = false;
};

// Pending error code kept across one formatting call.
struct CodeGuard {
  ErrState& st;
  int pending;
  // Takes the error code pending before the call and clears it, so formatting starts from 0.
  explicit CodeGuard(ErrState& s) : st(s), pending(s.code) { st.code = 0; }
  // A code pending before the call wins; otherwise the formatting status becomes the code, 0 on
  // success.
  void finish(int status) { st.code = pending ? pending : status; }
};

}  // namespace

StrFormatContext& strFormatContext() { return t_context; }

// Returns the number of characters the format produced, capped at INT_MAX, even when the sink
// refused some of them; the same number goes into the thread's context.
int strFormatEngine(StrSink sink, void* target, const char* format, int mode, StrArgSource* args) {
  CodeGuard guard(errState());
  // The thread's context mode is added to the call's mode.
  Engine engine(sink, target, mode | t_context.mode, args);
  engine.run(format ? format : "");
  const int produced = engine.count() > INT_MAX ? INT_MAX : static_cast<int>(engine.count());
  t_context.produced = produced;
  guard.finish(engine.status());
  return produced;
}

bool strBufferSink(void* target, char c) {
  auto* t = static_cast<StrBufferTarget*>(target);
  // One byte is always kept for the terminating zero, so with size 4 three characters fit. The
  // buffer stays terminated after every character.
  if (t->len + 1 >= t->size) return false;
  t->buf[t->len++] = c;
  t->buf[t->len] = 0;
  return true;
}

char* strFormatArgs(char* buf, size_t size, const char* format, StrArgSource* args) {
  // A null buffer means the error system's text buffer, with its size.
  if (!buf) {
    buf = errTextBuffer();
    size = errTEXT_BUFFER_SIZE;
  }
  // A zero size writes nothing, not even the terminating zero.
  if (!size) return buf;
  StrBufferTarget target{buf, size};
  buf[0] = 0;
  // Buffer output always turns a lone '\n' into "\r\n".
  strFormatEngine(strBufferSink, &target, format, strMODE_CRLF, args);
  // Returns the position of the terminating zero, so a caller can keep appending.
  return buf + target.len;
}

char* strFormatV(char* buf, size_t size, const char* format, va_list args) {
  StrVaArgs source(args);
  return strFormatArgs(buf, size, format, &source);
}

char* strFormat(char* buf, size_t size, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  char* r = strFormatV(buf, size, format, ap);
  va_end(ap);
  return r;
}
