// The printf engine: conversions, flags, argument sources, bounds, status
// codes, line ends, code pages and case mapping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/err.h"
#include "base/strfmt.h"

namespace {

int32_t seven() { return 7; }
int64_t big() { return -5000000000LL; }
const char* hello() { return "hello"; }

struct Result {
  std::string text;
  int status;
};

// Formats with an array of arguments into a buffer of the size given.
Result run(const char* format, std::vector<StrArg> args, size_t size = 256, bool noArgs = false) {
  // The buffer is one byte longer than the size given and filled with '#'. A '#' still in that
  // last byte shows that nothing was written past the bound.
  std::vector<char> buf(size + 1, '#');
  StrArrayArgs source(args.data(), static_cast<int>(args.size()));
  // The code is cleared before formatting because a nonzero code blocks a new status, and cleared
  // after so no case leaks its status into the next.
  errState().code = 0;
  char* end = strFormatArgs(buf.data(), size, format, noArgs ? nullptr : &source);
  // The text is everything from the buffer start to the returned end pointer, which points at the
  // terminator.
  Result r{std::string(buf.data(), static_cast<size_t>(end - buf.data())), errState().code};
  errState().code = 0;
  EXPECT_EQ(buf[size], '#') << "wrote past the buffer for " << format;
  // With size 0 not even a terminator is written, so end is not read.
  if (size) EXPECT_EQ(*end, '\0');
  return r;
}

struct Case {
  const char* format;
  std::vector<StrArg> args;
  std::string expected;
  int status = 0;
};

// Names the case by its format (printable characters only).
void PrintTo(const Case& c, std::ostream* os) {
  *os << '"';
  // Non-printable bytes and quotes become '?' so parameter names stay readable in test output.
  for (const char* p = c.format; *p; ++p) *os << (*p >= 32 && *p < 127 && *p != '"' ? *p : '?');
  *os << '"';
}

class FormatCases : public ::testing::TestWithParam<Case> {};

TEST_P(FormatCases, GivesTheText) {
  const Case& c = GetParam();
  Result r = run(c.format, c.args);
  EXPECT_EQ(r.text, c.expected) << "format " << c.format;
  EXPECT_EQ(r.status, c.status) << "format " << c.format;
}

// A named null of type const char* makes the argument a null text rather than an integer 0.
const char* const kNullText = nullptr;
const int32_t kNine = 9;
const int64_t kNeg64 = -77;
const char* const kTextPtr = "via pointer";
const char kAbcdef[] = "abcdef";

// Worked cases: "%=8s" with "abc" pads 2 left and 3 right, so an odd remainder goes right. A
// negative '*' width left-justifies, and a negative precision is ignored. "%#x" prefixes "0x" and
// uses capital digits, but not for 0. On failure, output stops at the bad conversion, while a
// missing argument prints nothing and formatting goes on.
INSTANTIATE_TEST_SUITE_P(
    Engine, FormatCases,
    ::testing::Values(
        // Padding and justification.
        Case{"%5d", {-42}, "  -42"}, Case{"%-5d|", {-42}, "-42  |"}, Case{"%05d", {-42}, "-0042"},
        Case{"%=7s|", {"abc"}, "  abc  |"}, Case{"%=8s|", {"abc"}, "  abc   |"},
        Case{"%=07d|", {42}, "0042   |"}, Case{"%-=6s|", {"ab"}, "ab    |"},
        Case{"%+d %+d % d", {5, -5, 5}, "+5 -5  5"}, Case{"%*d|", {3, 7}, "  7|"},
        Case{"%*d|", {-3, 7}, "7  |"}, Case{"%.*s", {2, "abcd"}, "ab"}, Case{"%.*s", {-1, "abcd"}, "abcd"},
        // Numbers.
        Case{"%#x", {255}, "0xFF"}, Case{"%#x", {0}, "0"}, Case{"%x %X", {0xabc, 0xabc}, "abc ABC"},
        Case{"%#o", {8}, "010"}, Case{"%o", {8}, "10"}, Case{"%b", {5}, "101"},
        Case{"%z", {35}, "z"}, Case{"%Z", {36}, "10"}, Case{"%#z", {35}, "0zZ"},
        Case{"%u", {-1}, "4294967295"}, Case{"%d", {INT32_MIN}, "-2147483648"}, Case{"%i", {12}, "12"},
        Case{"%.3d", {5}, "5"}, Case{"%'d", {5}, "\"5\""},
        // 64-bit values give the same texts as 32-bit ones where they fit.
        Case{"%Ld %I64d %d", {int64_t{-5}, int64_t{-5}, -5}, "-5 -5 -5"},
        Case{"%Lx %I64u", {int64_t{0x1FFFFFFFF}, int64_t{123}}, "1ffffffff 123"},
        Case{"%Ld", {int64_t{INT64_MIN}}, "-9223372036854775808"},
        Case{"%I6d", {}, "6d"},  // an 'I' without "64" is the conversion character
        // Pointers.
        Case{"%8p", {0xAB}, "000000ab"}, Case{"%P", {0xAB}, "AB"}, Case{"%lp", {0x1234}, "0000:00001234"},
        // Characters.
        Case{"%c", {'a'}, "a"}, Case{"%C", {'a'}, "A"}, Case{"%c", {0x1A}, "<eof>"},
        Case{"%.3c", {'a'}, "aaa"}, Case{"%3c|", {'a'}, "  a|"},
        // Texts.
        Case{"%s", {kNullText}, "NULL"}, Case{"%.3s", {"abcdef"}, "abc"}, Case{"% s|", {"  \t ab \n "}, " ab |"},
        Case{"%\"s", {"ab"}, "\"ab\""}, Case{"%'s", {"ab"}, "\"ab\""}, Case{"%S", {"abc"}, "ABC"},
        Case{"%ws", {u"wide"}, "wide"}, Case{"%#s", {kAbcdef, kAbcdef + 3}, "ABC"},
        Case{"%s", {"a\nb"}, "a\nb"},  // no line-end conversion inside an argument
        // Indirect arguments and argument functions.
        Case{"%^d", {seven}, "7"}, Case{"%^Ld", {big}, "-5000000000"}, Case{"%^s", {hello}, "hello"},
        Case{"%&d", {&kNine}, "9"}, Case{"%Nd", {&kNine}, "9"}, Case{"%&Ld", {&kNeg64}, "-77"},
        Case{"%&s", {&kTextPtr}, "via pointer"}, Case{"%l*", {'x', 255}, "ff"},
        // Other conversions.
        Case{"100%%", {}, "100%"}, Case{"[%5k]", {}, "[     ]"},
        // Line ends.
        Case{"a\nb", {}, "a\r\nb"}, Case{"a\r\nb", {}, "a\r\nb"}, Case{"a\rb", {}, "a\rb"},
        Case{"\n\n", {}, "\r\n\r\n"},
        // Failures.
        Case{"ab%fcd", {}, "ab", strSTATUS_FORMAT}, Case{"ab%", {}, "ab", strSTATUS_FORMAT},
        Case{"ab%5", {}, "ab", strSTATUS_FORMAT}, Case{"ab%-5.2L", {}, "ab", strSTATUS_FORMAT},
        Case{"%d-%e-%d", {1, 2}, "1-", strSTATUS_FORMAT},
        Case{"a%db%sc", {}, "abc", strSTATUS_NO_ARGUMENT},
        Case{"%d %d %d!", {1}, "1  !", strSTATUS_NO_ARGUMENT},
        Case{"%s", {42}, "", strSTATUS_NO_ARGUMENT},  // an integer is never read as a text
        Case{"%&d|%d", {static_cast<const int32_t*>(nullptr), 5}, "|", strSTATUS_NULL_POINTER},
        Case{"%^d", {static_cast<int32_t (*)()>(nullptr)}, "", strSTATUS_NULL_POINTER}));

TEST(Format, CountStoresCharactersSoFar) {
  int32_t n = -1;
  // %n counts the '\r' added by line-end conversion, so "ab\r\n" gives 4.
  Result r = run("ab\n%ncd", {&n});
  EXPECT_EQ(r.text, "ab\r\ncd");
  EXPECT_EQ(n, 4);
  EXPECT_EQ(run("x%n", {static_cast<int32_t*>(nullptr)}).text, "x");  // a null pointer is skipped
}

TEST(Format, VariadicArguments) {
  char buf[128];
  int32_t n = 0;
  const int32_t v = 31;
  // n is 18, the length of "12 tx -3 7 31 w 10" before the '|'.
  char* end = strFormat(buf, sizeof buf, "%d %s %Ld %^d %&d %ws %p%n|\n", 12, "tx", -3LL,
                        static_cast<int32_t (*)()>(seven), &v, u"w", reinterpret_cast<void*>(0x10), &n);
  EXPECT_STREQ(buf, "12 tx -3 7 31 w 10|\r\n");
  EXPECT_EQ(end, buf + std::strlen(buf));
  EXPECT_EQ(n, 18);
}

TEST(Format, OutputIsBoundedByTheBuffer) {
  EXPECT_EQ(run("%s", {"abcdef"}, 4).text, "abc");
  EXPECT_EQ(run("abcdef", {}, 1).text, "");
  // An enormous width is clipped to the buffer: size 8 holds 7 spaces plus the terminator.
  EXPECT_EQ(run("%999999999d", {1}, 8).text, "       ");
  EXPECT_EQ(run("%-20s|", {"x"}, 5).text, "x   ");
  // The 600 repeats are cut to 511 by the conversion buffer, though the output buffer holds 1000.
  EXPECT_EQ(run("%.600c", {'q'}, 1000).text, std::string(511, 'q'));  // repeats capped by the conversion buffer
  char buf[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(strFormat(buf, 0, "abc"), buf);  // size 0 writes nothing
  EXPECT_EQ(buf[0], 'x');
}

TEST(Format, ReturnsCountOfTheWholeText) {
  char buf[4];
  StrBufferTarget target{buf, sizeof buf};
  StrArg args[] = {StrArg("abcdefgh")};
  StrArrayArgs source(args, 1);
  // The engine returns the full length, "[" plus a width of 10 plus "]" giving 12, though the sink
  // kept only 3 characters and the terminator.
  EXPECT_EQ(strFormatEngine(strBufferSink, &target, "[%10s]", 0, &source), 12);
  EXPECT_STREQ(buf, "[  ");
  EXPECT_EQ(strFormatContext().produced, 12);
}

TEST(Format, SharedErrorBufferCutsAt511) {
  const std::string longText(700, 'L');
  // A null buffer of size 0 sends the output to the shared error text buffer, which keeps 511
  // characters.
  char* end = strFormat(nullptr, 0, "%s", longText.c_str());
  EXPECT_EQ(end, errTextBuffer() + 511);
  EXPECT_EQ(std::strlen(errTextBuffer()), 511u);
}

TEST(Format, BlankFlagKeepsAtMost509Characters) {
  const std::string longText(600, 'b');
  Result r = run("% s", {longText.c_str()}, 1000);
  // The blank flag trims the argument's surrounding whitespace and adds one space on each side.
  // 509 kept characters plus the two spaces make 511.
  EXPECT_EQ(r.text, " " + std::string(509, 'b') + " ");
}

TEST(Format, StatusLeavesAPendingCodeAlone) {
  char buf[16];
  errState().code = -17;
  // A pending nonzero code is kept, and a new status is stored only when the code is 0. It then
  // stays set after a later formatting call that succeeds.
  strFormat(buf, sizeof buf, "%f");
  EXPECT_EQ(errState().code, -17);
  errState().code = 0;
  strFormat(buf, sizeof buf, "%f");
  EXPECT_EQ(errState().code, strSTATUS_FORMAT);
  strFormat(buf, sizeof buf, "ok");  // the failure stays pending
  EXPECT_EQ(errState().code, strSTATUS_FORMAT);
  errState().code = 0;
  strFormat(buf, sizeof buf, "ok");
  EXPECT_EQ(errState().code, 0);
}

// The code is 0 while the engine runs.
int32_t codeDuringFormatting() { return errState().code; }

TEST(Format, CodeReadsZeroWhileFormatting) {
  errState().code = -33;
  // The function argument sees 0 even though -33 was set before formatting.
  Result r = run("%^d", {codeDuringFormatting});
  EXPECT_EQ(r.text, "0");
  errState().code = 0;
}

TEST(Format, NoArgumentListFailsEveryConversion) {
  // Without an argument source each conversion prints nothing and reports no argument, but "%%"
  // still prints a percent sign.
  Result r = run("x%dy%%z", {}, 64, true);
  EXPECT_EQ(r.text, "xyz");
  EXPECT_EQ(r.status, strSTATUS_NO_ARGUMENT);
}

TEST(CodePage, ModeConvertsArgumentsOnly) {
  strFormatContext().mode = strMODE_CP1251_TO_866;
  // The format's own bytes are copied as they are; only the argument's bytes go through the table.
  Result r = run("\xC0%s", {"\xC0\xFF\xA8"});
  EXPECT_EQ(r.text, "\xC0\x80\xEF\xF0");
  strFormatContext().mode = strMODE_CP866_TO_1251;
  r = run("%s", {"\x80\xF0\xB3\x0F"});
  EXPECT_EQ(r.text, "\xC0\xB8\x7C\xA4");
  strFormatContext().mode = 0;
}

TEST(CodePage, TablesMapTheLetters) {
  struct Pair { unsigned char from, to; };
  for (Pair p : {Pair{0x0F, 0xA4}, {0x14, 0xB6}, {0x15, 0xA7}, {0x41, 0x41}, {0x80, 0xC0}, {0xAF, 0xEF},
                 {0xB0, 0x5F}, {0xB3, 0x7C}, {0xB4, 0x2B}, {0xC5, 0xC5}, {0xE0, 0xF0}, {0xEF, 0xFF},
                 {0xF0, 0xB8}, {0xF9, 0xB7}, {0xFE, 0xA8}, {0xFF, 0x5F}})
    EXPECT_EQ(strCp866To1251[p.from], p.to) << int(p.from);
  for (Pair p : {Pair{0x9F, 0x9F}, {0xA0, 0x20}, {0xA4, 0x0F}, {0xA8, 0xF0}, {0xB9, 0xFC}, {0xBF, 0xF5},
                 {0xC0, 0x80}, {0xEF, 0xAF}, {0xF0, 0xE0}, {0xFF, 0xEF}})
    EXPECT_EQ(strCp1251To866[p.from], p.to) << int(p.from);
  // Cyrillic letters go there and back.
  for (int c = 0x80; c <= 0xEF; ++c) {
    if (c >= 0xB0 && c <= 0xDF) continue;
    EXPECT_EQ(strCp1251To866[strCp866To1251[c]], c) << c;
  }
}

TEST(Case, LowerMapsAsciiAnd866Capitals) {
  for (int c = 0; c < 256; ++c) {
    int expected = c;
    if (c >= 'A' && c <= 'Z') expected = c + 32;
    // ASCII capitals move up by 32, 0x80 to 0x8F by 0x20, and 0x90 to 0x9F by 0x50. chrUpper must
    // undo each of these shifts.
    if (c >= 0x80 && c <= 0x8F) expected = c + 0x20;
    if (c >= 0x90 && c <= 0x9F) expected = c + 0x50;
    EXPECT_EQ(chrLower(c), expected) << c;
    if (expected != c) EXPECT_EQ(chrUpper(expected), c) << c;
  }
  char text[] = "AbC\x80\x9F\xA0\xFF";
  // strLower works in place and returns its argument; for null it returns null.
  EXPECT_EQ(strLower(text), text);
  EXPECT_STREQ(text, "abc\xA0\xEF\xA0\xFF");
  EXPECT_EQ(strLower(nullptr), nullptr);
}

}  // namespace
