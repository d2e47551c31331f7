// Error-text tables: lookups with variants, the fallback, levels, the order
// of the chain, table callbacks, code-page selection and the DirectDraw table.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "base/err.h"
#include "base/errtext.h"
#include "platform/msgbox.h"

namespace {

class ErrTextTest : public ::testing::Test {
 protected:
  // Each test starts headless, with the built-in tables linked by errInitFiles and an empty
  // ErrState.
  void SetUp() override {
    plat::set_headless(true);
    errInitFiles();
    errSetFatalHandler(errDefaultFatal);
    errState() = ErrState{};
    plat::take_shown_boxes();
  }
  void TearDown() override { errState() = ErrState{}; }

  // Looks the code up as the raise handler does (report level 0).
  static std::string lookup(int code, const char* fileName = nullptr, int drive = errDRIVE_NONE,
                            int* level = nullptr, ErrTextTable* head = nullptr) {
    ErrState& st = errState();
    st.level = 0;
    st.fileName = fileName;
    st.drive = static_cast<uint8_t>(drive);
    errSetArgCode(code);
    // The variant bits ask for the form that names the file when a name is set, and for the drive
    // form when a drive is set.
    int variant = (fileName ? errTEXT_FILE : 0) | (drive != errDRIVE_NONE ? errTEXT_DRIVE : 0);
    char buf[errTEXT_BUFFER_SIZE];
    // The returned pointer may point into buf, so it is turned into a std::string before buf goes
    // out of scope.
    return errLookupText(buf, sizeof buf, head, code, variant, level);
  }
};

// With the file variant, a record that has a form with the file name uses it; -16 has no such form
// and falls back to its plain text. Drive numbers count from 0 for A, so 2 prints C.
TEST_F(ErrTextTest, FileTextsWithAndWithoutName) {
  EXPECT_EQ(lookup(-17, "maps/one.map"), "Can't open file 'maps/one.map'");
  EXPECT_EQ(lookup(-17), "Can't open file");
  EXPECT_EQ(lookup(-42, "x"), "File 'x' was not closed");
  EXPECT_EQ(lookup(-16, "x"), "Input/output error");  // no variant: the plain text
  EXPECT_EQ(lookup(-22), "Device is write protected");
  EXPECT_EQ(lookup(-22, "x"), "Device is write protected");
  EXPECT_EQ(lookup(-22, nullptr, 2), "Device 'C' is write protected");
  EXPECT_EQ(lookup(-25, nullptr, 0), "Disk 'A' is full");
}

// When the report has no level of its own, the record's level goes to both the out parameter and
// the state. -123 has no record and gets the Error N fallback at error level.
TEST_F(ErrTextTest, LevelsAndFallback) {
  int level = -1;
  EXPECT_EQ(lookup(-70, nullptr, errDRIVE_NONE, &level), "Number overflow");
  EXPECT_EQ(level, errLEVEL_WARNING);
  EXPECT_EQ(errState().level, errLEVEL_WARNING);
  EXPECT_EQ(lookup(-2, nullptr, errDRIVE_NONE, &level), "No memory");
  EXPECT_EQ(level, errLEVEL_ERROR);
  EXPECT_EQ(lookup(-123, nullptr, errDRIVE_NONE, &level), "Error -123");
  EXPECT_EQ(level, errLEVEL_ERROR);
  EXPECT_EQ(lookup(-76), "To many iterations");
  // A report that has its own level keeps it.
  errState().level = errLEVEL_ERROR;
  level = 0;
  // With a null buffer and size 0, only the level is checked here.
  errLookupText(nullptr, 0, nullptr, -70, 0, &level);
  EXPECT_EQ(level, errLEVEL_ERROR);
}

// Without a buffer, a plain text comes back as the table's own string. A text that has to format a
// file name is built in the shared errTextBuffer instead.
TEST_F(ErrTextTest, WithoutBufferPlainTextsAreTheTablesOwn) {
  errState().level = 0;
  const char* t = errLookupText(nullptr, 0, nullptr, -2, 0, nullptr);
  EXPECT_STREQ(t, "No memory");
  EXPECT_NE(t, errTextBuffer());
  errState().fileName = "f.txt";
  t = errLookupText(nullptr, 0, nullptr, -17, errTEXT_FILE, nullptr);
  EXPECT_EQ(t, errTextBuffer());
  EXPECT_STREQ(t, "Can't open file 'f.txt'");
}

// A size of 8 leaves room for 7 characters and the terminator. buf[8] lies outside the given size
// and must stay untouched.
TEST_F(ErrTextTest, LookupIntoSmallBufferIsBounded) {
  char buf[9] = {};
  errState().fileName = "a-very-long-name.dat";
  errLookupText(buf, 8, nullptr, -17, errTEXT_FILE, nullptr);
  EXPECT_STREQ(buf, "Can't o");
  EXPECT_EQ(buf[8], 0);
}

// The general table has 32 records before its zero-code end. For -17 the file table holds the form
// with a file name first, with flags 0x14, then the plain form with flags 4. All three built-in
// tables share selector 0x3803, format 0 and no callback.
TEST_F(ErrTextTest, GeneralAndFileRecordsInOrder) {
  const auto* general = static_cast<const ErrText*>(errGeneralTexts()->records);
  std::vector<int> codes;
  for (const ErrText* r = general; r->code; ++r) codes.push_back(r->code);
  ASSERT_EQ(codes.size(), 32u);
  EXPECT_EQ(codes[5], -10);
  EXPECT_EQ(codes[6], -9);
  const auto* file = static_cast<const ErrText*>(errFileTexts()->records);
  EXPECT_EQ(file[0].code, -16);
  EXPECT_EQ(file[1].code, -17);
  EXPECT_EQ(file[1].flags, 0x14);
  EXPECT_STREQ(file[1].text, "Can't open file '%^s'");
  EXPECT_EQ(file[2].flags, 4);
  EXPECT_STREQ(file[2].text, "Can't open file");
  for (ErrTextTable* t : {errGeneralTexts(), errFileTexts(), errDirectDrawTexts()}) {
    EXPECT_EQ(t->selector, 0x3803u);
    EXPECT_EQ(t->format, 0u);
    EXPECT_EQ(t->callback, nullptr);
  }
}

TEST_F(ErrTextTest, ChainAfterStartUp) {
  // File table at the head (or behind tables added later), general table last.
  std::vector<ErrTextTable*> chain;
  for (ErrTextTable* t = errTextTables(); t; t = t->next) chain.push_back(t);
  ASSERT_GE(chain.size(), 2u);
  EXPECT_EQ(chain.back(), errGeneralTexts());
  EXPECT_EQ(std::count(chain.begin(), chain.end(), errFileTexts()), 1);
  // Starting again links nothing twice.
  errShutdown();
  errInitFiles();
  size_t n = 0;
  for (ErrTextTable* t = errTextTables(); t && n < 100; t = t->next) ++n;
  EXPECT_EQ(n, chain.size());
}

// Private record sets, each ending at a zero code. The -96 record in kEndSearch has no text. Its
// terminator carries the text that the lookup returns once that record has stopped the search.
const ErrText kShadow[] = {{-17, 4, "shadowed open", nullptr}, {-2, 0, "shadowed memory", nullptr}, {0, 0, nullptr, nullptr}};
const ErrText kEndSearch[] = {{-96, 4, nullptr, nullptr}, {0, 0, "stopped here", nullptr}};
const ErrText kBehind[] = {{-55, 4, "behind", nullptr}, {0, 0, nullptr, nullptr}};
// Short records hold only a code and a text; they are read when the table's format includes
// errFMT_SHORT.
const ErrShortText kShort[] = {{-55, "short form"}, {0, nullptr}};

TEST_F(ErrTextTest, PrivateChainsDecideByOrder) {
  // Copying the general table and clearing next builds a chain private to this test and leaves the
  // real chain unchanged.
  ErrTextTable general = *errGeneralTexts();
  general.next = nullptr;
  ErrTextTable file{&general, 0x3803, 0, errFileTexts()->records, nullptr};
  ErrTextTable shadow{&file, 0x3803, 2, kShadow, nullptr};
  int level = 0;
  // The first table that holds a code wins. A record with flags 0 takes its level from the table's
  // format value, 2 here.
  EXPECT_EQ(lookup(-17, "x", errDRIVE_NONE, &level, &shadow), "shadowed open");
  EXPECT_EQ(lookup(-2, nullptr, errDRIVE_NONE, &level, &shadow), "shadowed memory");
  EXPECT_EQ(level, 2);  // the table's default level
  EXPECT_EQ(lookup(-17, "x", errDRIVE_NONE, nullptr, &file), "Can't open file 'x'");

  // A record with code -96 ends the search after its table.
  ErrTextTable behind{nullptr, 0x3803, 0, kBehind, nullptr};
  ErrTextTable stop{&behind, 0x3803, 0, kEndSearch, nullptr};
  EXPECT_EQ(lookup(-55, nullptr, errDRIVE_NONE, nullptr, &stop), "stopped here");
  EXPECT_EQ(lookup(-55, nullptr, errDRIVE_NONE, nullptr, &behind), "behind");

  // Short records; another language only in the second pass and only with 0x0800.
  ErrTextTable shortForm{nullptr, 0x3803, errFMT_SHORT | 4, kShort, nullptr};
  EXPECT_EQ(lookup(-55, nullptr, errDRIVE_NONE, &level, &shortForm), "short form");
  EXPECT_EQ(level, 4);
  // A table whose selector does not match, and that lacks the second-pass flag, is skipped, so
  // nothing is found and the result is empty.
  ErrTextTable foreign{nullptr, 0x3007, 0, kBehind, nullptr};
  EXPECT_EQ(lookup(-55, nullptr, errDRIVE_NONE, nullptr, &foreign), "");
  foreign.selector |= errSEL_SECOND_PASS;
  ErrTextTable first{&foreign, 0x3803, 0, kShadow, nullptr};
  EXPECT_EQ(lookup(-55, nullptr, errDRIVE_NONE, nullptr, &first), "behind");
}

// The literal part of this text comes back unchanged under every selector; only the byte supplied
// through the argument differs between the cases.
const char kCyr866[] = "\x80\x81 %^s";
const char* cyrName() { return "\x80"; }
// StrArg(cyrName) supplies the %^s argument from a function, and a default StrArg follows as the
// last entry.
const StrArg kCyrArgs[] = {StrArg(cyrName), StrArg()};
const ErrText kCyrTexts[] = {{-60, 4, kCyr866, kCyrArgs}, {0, 0, nullptr, nullptr}};

TEST_F(ErrTextTest, SelectorPicksAndConvertsTables) {
  // A table written in 866 only, read with a selector that asks for 1251:
  // the converted arguments go from 866 to 1251.
  ErrTextTable t866{nullptr, 0x1003, 0, kCyrTexts, nullptr};
  errState().textSelector = 0x2003;
  EXPECT_EQ(lookup(-60, nullptr, errDRIVE_NONE, nullptr, &t866), "\x80\x81 \xC0");
  errState().textSelector = 0x1003;  // asks for 866: used as it is
  EXPECT_EQ(lookup(-60, nullptr, errDRIVE_NONE, nullptr, &t866), "\x80\x81 \x80");
  // A table whose selector has no code-page bits is skipped while the state asks for a code page.
  // It is read when the state's selector has none either.
  ErrTextTable plain{nullptr, 0x0003, 0, kCyrTexts, nullptr};
  EXPECT_EQ(lookup(-60, nullptr, errDRIVE_NONE, nullptr, &plain), "");  // no code page: skipped
  errState().textSelector = 3;
  EXPECT_EQ(lookup(-60, nullptr, errDRIVE_NONE, nullptr, &plain), "\x80\x81 \x80");
  EXPECT_EQ(strFormatContext().mode, 0);  // restored
}

// Table callback. Returning 0, as for -5001, makes the lookup give errTextSilent; -2, as for
// -5002, gives errTextFatalOnly; 1 keeps the record's text.
int silentOrFatal(int, int code, const char*) { return code == -5001 ? 0 : code == -5002 ? -2 : 1; }
const ErrText kCallbackTexts[] = {{-5001, 4, "silent one", nullptr}, {-5002, 4, "fatal only", nullptr},
                                  {-5003, 4, "plain one", nullptr}, {0, 0, nullptr, nullptr}};
// Has static storage because errAddTexts links this object itself into the chain that
// errTextTables returns.
ErrTextTable g_callbackTable{nullptr, 0x3803, 0, kCallbackTexts, silentOrFatal};

// errAddTexts puts a table at the head of the chain; a null table leaves the chain as it is.
TEST_F(ErrTextTest, AddedTableIsSearchedFirstAndItsCallbackDecides) {
  errAddTexts(&g_callbackTable);
  errAddTexts(&g_callbackTable);  // already linked: ignored
  errAddTexts(nullptr);
  EXPECT_EQ(errTextTables(), &g_callbackTable);
  EXPECT_EQ(lookup(-5003), "plain one");
  EXPECT_EQ(errLookupText(nullptr, 0, nullptr, -5001, 0, nullptr), errTextSilent);
  EXPECT_EQ(errLookupText(nullptr, 0, nullptr, -5002, 0, nullptr), errTextFatalOnly);

  // Silent: no box and no unwinding, even with a frame open.
  bool returned = false;
  errTRY {
    EXPECT_EQ(errReportCode(-5001), -5001);
    returned = true;
  } errCATCH(e) {
    errRESET();
  }
  EXPECT_TRUE(returned);
  // Fatal-only: straight to the fatal handler, even with a frame open.
  plat::script_answers({plat::IDIGNORE});
  errTRY {
    EXPECT_EQ(errReportCode(-5002), errANSWER_IGNORE);
  } errCATCH(e) {
    ADD_FAILURE() << "unwound";
    errRESET();
  }
  auto boxes = plat::take_shown_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("\n\nfatal only\n"), std::string::npos);
}

// Every record is error level, with no arguments and a text longer than 10 characters. 119
// distinct codes end at a zero-code record with a null text, so a miss in a chain made of this
// table alone gives an empty string.
TEST_F(ErrTextTest, DirectDrawTable) {
  const auto* records = static_cast<const ErrText*>(errDirectDrawTexts()->records);
  size_t n = 0;
  std::set<int> codes;
  for (; records[n].code; ++n) {
    EXPECT_EQ(records[n].flags, errLEVEL_ERROR);
    EXPECT_EQ(records[n].args, nullptr);
    ASSERT_NE(records[n].text, nullptr);
    EXPECT_GT(std::string(records[n].text).size(), 10u);
    codes.insert(records[n].code);
  }
  EXPECT_EQ(n, 119u);
  EXPECT_EQ(codes.size(), 119u);
  EXPECT_EQ(records[n].text, nullptr);
  EXPECT_EQ(static_cast<uint32_t>(records[0].code), 0x88760005u);
  EXPECT_EQ(static_cast<uint32_t>(records[5].code), 0x80004005u);
  EXPECT_EQ(static_cast<uint32_t>(records[118].code), 0x800401F0u);
  // Every code in this contiguous range must have a record.
  for (uint32_t c = 0x88760230; c <= 0x88760250; ++c) EXPECT_TRUE(codes.count(static_cast<int>(c))) << std::hex << c;

  // Another private copy with next cleared, so lookups see only this table.
  ErrTextTable dd = *errDirectDrawTexts();
  dd.next = nullptr;
  auto text = [&](uint32_t code) { return lookup(static_cast<int>(code), nullptr, errDRIVE_NONE, nullptr, &dd); };
  EXPECT_EQ(text(0x88760005), "This object is already initialized");
  EXPECT_EQ(text(0x80004005), "Generic failure.");
  EXPECT_EQ(text(0x88760078), "DirectDraw does not support the requested mode");
  EXPECT_EQ(text(0x8007000E), "DirectDraw does not have enough memory to perform the operation.");
  // These two codes share one text.
  EXPECT_EQ(text(0x8876017C), text(0x8007000E));
  EXPECT_EQ(text(0x887601C2),
            "Access to this surface is being refused because the surface is gone. The DIRECTDRAWSURFACE object "
            "representing this surface should have Restore called on it.");
  EXPECT_EQ(text(0x8876024E), "The display is currently in an unsupported mode");
  EXPECT_EQ(text(0x800401F0),
            "An attempt was made to invoke an interface member of a DirectDraw object created by "
            "CoCreateInstance() before it was initialized.");
  EXPECT_EQ(text(0x88760001), "");  // end record without text: no fallback in this chain
}

}  // namespace
