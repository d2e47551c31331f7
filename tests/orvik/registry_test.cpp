// Factory registries: name and id records written and read back, rw1/rw2
// references, hostile lengths and indices, and the factory-name aliases.
#include "orvik/registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <streambuf>

#include "mem_stream_support.h"
#include "orvik/exception.h"

using namespace orvik::io;
using memtest::le16;
using memtest::le32;
using memtest::MemIn;
using memtest::MemOut;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Factories registered for the life of one test.
struct Registered : Factory {
  // The constructor registers the factory under its name, and the destructor unregisters it, so a
  // registration never outlives the test that made it.
  explicit Registered(std::string n) : name(std::move(n)) { register_factory(name, this); }
  ~Registered() override { unregister_factory(name); }
  std::string name;
};

// A buffer that takes no bytes at all.
struct FullBuf : std::streambuf {
  // overflow refuses every byte, so any write through an OStream on this buffer fails.
  int_type overflow(int_type) override { return traits_type::eof(); }
};

// Each fixture test can read what was logged during it through log_text().
class RegistryTest : public memtest::LogCapture {};

// Registry1 writes a name the first time as a length plus its bytes, and afterwards as a zero
// marker plus a 1-based index. So "a", "b", "a" gives le32(1)"a", le32(1)"b", le32(0)le32(1), and
// written_names holds two names.
TEST_F(RegistryTest, Registry1WritesNamesThenIndicesAndReadsThemBack) {
  Registered a("a"), b("b");
  MemOut o;
  Registry1 writer;
  EXPECT_TRUE(writer.write_factory(o.out, "a"));
  EXPECT_TRUE(writer.write_factory(o.out, "b"));
  EXPECT_TRUE(writer.write_factory(o.out, "a"));
  EXPECT_EQ(o.bytes(), le32(1) + "a" + le32(1) + "b" + le32(0) + le32(1));
  EXPECT_EQ(writer.written_names.size(), 2u);

  // The 0 mask lets the read past the end fail quietly instead of throwing.
  MemIn in(o.bytes(), 0);
  Registry1 reader;
  EXPECT_EQ(reader.read_factory(in.in, true), &a);
  EXPECT_EQ(reader.read_factory(in.in, true), &b);
  EXPECT_EQ(reader.read_factory(in.in, true), &a);
  EXPECT_TRUE(in.in.good());
  EXPECT_EQ(reader.met_factories.size(), 2u);
  // Nothing more: a failed stream gives null without a log line.
  EXPECT_EQ(reader.read_factory(in.in, true), nullptr);
  EXPECT_THAT(log_text(), Not(HasSubstr("factory")));
}

// An object reference is an id followed, only on first sight, by a factory reference. Trace: 7
// with "img"; 7 alone; 1 with "pal" for the unshared object; 0 alone for null; 12 with marker 0
// and index 1 for the known "img". The return is true when a factory reference was written.
TEST_F(RegistryTest, ObjectReferencesRoundTrip) {
  Registered img("img"), pal("pal");
  MemOut o;
  Registry1 writer;
  EXPECT_TRUE(writer.write_object_ref(o.out, 7, "img", false));   // shared, first time
  EXPECT_FALSE(writer.write_object_ref(o.out, 7, "img", false));  // already written: id only
  EXPECT_TRUE(writer.write_object_ref(o.out, 9, "pal", true));    // not shared: written as 1
  EXPECT_FALSE(writer.write_object_ref(o.out, 0, "pal", false));  // null
  EXPECT_TRUE(writer.write_object_ref(o.out, 12, "img", false));  // known factory: index
  EXPECT_EQ(o.bytes(), le32(7) + le32(3) + "img" + le32(7) + le32(1) + le32(3) + "pal" + le32(0) + le32(12) +
                           le32(0) + le32(1));

  MemIn in(o.bytes());
  Registry1 reader;
  int object7 = 0;
  ObjectRecord rec;
  // id starts at -5 so the check proves read_object_ref overwrites it.
  std::int32_t id = -5;
  ASSERT_TRUE(reader.read_object_ref(in.in, rec, id));
  EXPECT_EQ(id, 7);
  EXPECT_EQ(rec.factory, &img);
  // add_object stores the object under id 7, so the next reference with that id resolves to it in
  // again.object and returns false.
  reader.add_object(&object7, id);

  ObjectRecord again;
  EXPECT_FALSE(reader.read_object_ref(in.in, again, id));  // already read
  EXPECT_EQ(id, 7);
  EXPECT_EQ(again.object, &object7);

  ObjectRecord unshared;
  ASSERT_TRUE(reader.read_object_ref(in.in, unshared, id));
  EXPECT_EQ(id, 1);
  EXPECT_EQ(unshared.factory, &pal);
  reader.add_object(&object7, id);  // id 1 is never remembered
  EXPECT_EQ(reader.objects.count(1), 0u);

  ObjectRecord null;
  EXPECT_FALSE(reader.read_object_ref(in.in, null, id));
  EXPECT_EQ(id, 0);

  // skip reads the id and the factory reference (an index here) and drops them.
  EXPECT_TRUE(reader.skip_object_ref(in.in));
  // After the skip, every remaining byte has been consumed and the stream is still good.
  EXPECT_TRUE(in.in.good());
  EXPECT_TRUE(in.rest().empty());

  // remove_object forgets a single id. reset clears both the object map and the met factories, as
  // for a fresh stream.
  reader.remove_object(7);
  EXPECT_TRUE(reader.objects.empty());
  reader.add_object(&object7, 7);
  reader.reset();
  EXPECT_TRUE(reader.objects.empty());
  EXPECT_TRUE(reader.met_factories.empty());
}

// le32(2) is the id and le32(7) the length of the unknown name "missing". Because rec.factory is
// already set, the read keeps it and logs no "factory not found".
TEST_F(RegistryTest, FactoryAlreadyInRecordIsKeptAndNotLogged) {
  MemIn in(le32(2) + le32(7) + "missing");
  Registry1 reader;
  Registered keep("keep");
  ObjectRecord rec;
  rec.factory = &keep;
  std::int32_t id = 0;
  EXPECT_TRUE(reader.read_object_ref(in.in, rec, id));
  EXPECT_EQ(rec.factory, &keep);
  EXPECT_THAT(log_text(), Not(HasSubstr("factory not found")));
}

// The empty name is refused before a single byte is written. The throw is also logged, with the
// function name and the source file.
TEST_F(RegistryTest, EmptyNameIsRefusedAndTheThrowIsLogged) {
  MemOut o;
  Registry1 writer;
  try {
    writer.write_factory(o.out, "");
    FAIL() << "no exception";
  } catch (const Failure& e) {
    EXPECT_STREQ(e.what(), "Invalid attempt to store empty factory name.");
  }
  EXPECT_TRUE(o.bytes().empty());
  EXPECT_TRUE(writer.written_names.empty());
  const std::string log = log_text();
  EXPECT_THAT(log, HasSubstr("[exception] error: "));
  EXPECT_THAT(log, HasSubstr("orvik::io::Registry1::write_factory : "));
  EXPECT_THAT(log, HasSubstr("registry.cpp("));
  EXPECT_THAT(log, HasSubstr("Invalid attempt to store empty factory name."));
}

// Under mask 0, a failed write returns false instead of throwing, and the name is not recorded in
// written_names.
TEST_F(RegistryTest, WriteFailuresAreLoggedAndReportFalse) {
  FullBuf full;
  OStream out(&full);
  out.exceptions(0);
  Registry1 writer;
  EXPECT_FALSE(writer.write_factory(out, "name"));
  EXPECT_TRUE(writer.written_names.empty());
  EXPECT_THAT(log_text(), HasSubstr("[orvik.io] error: Failed to write factory name."));

  // An index for a name written before, onto a stream that fails.
  writer.written_names["name"] = 1;
  EXPECT_FALSE(writer.write_factory(out, "name"));
  EXPECT_THAT(log_text(), HasSubstr("[orvik.io] error: Failed to write factory id."));
}

// 4096 is the longest name written: a 4-byte length plus 4096 bytes. A 4097-byte name is refused
// with nothing written, matching the length readers reject below.
TEST_F(RegistryTest, NameLongerThanAnyReaderAcceptsIsNotWritten) {
  MemOut o;
  Registry1 writer;
  EXPECT_TRUE(writer.write_factory(o.out, std::string(4096, 'x')));
  const std::size_t written = o.bytes().size();
  EXPECT_EQ(written, 4u + 4096u);
  EXPECT_FALSE(writer.write_factory(o.out, std::string(4097, 'x')));
  EXPECT_EQ(o.bytes().size(), written);
  EXPECT_THAT(log_text(), HasSubstr("Failed to write factory name."));
}

// Both G1rw registries are read-only. write_factory throws "NOT IMPLEMENTED" without writing any
// bytes and without logging.
TEST_F(RegistryTest, G1RwRegistriesRefuseWriting) {
  MemOut o;
  G1RwRegistry1 rw1;
  G1RwRegistry2 rw2;
  for (BasicRegistry* r : {static_cast<BasicRegistry*>(&rw1), static_cast<BasicRegistry*>(&rw2)}) {
    try {
      r->write_factory(o.out, "a");
      FAIL() << "no exception";
    } catch (const orvik::Exception& e) {
      EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
    }
  }
  EXPECT_TRUE(o.bytes().empty());
  EXPECT_THAT(log_text(), Not(HasSubstr("NOT IMPLEMENTED")));
}

// rw1 has no index form, so every reference carries a length and a name. The length 0xFFFFFFFF
// stands for a null factory.
TEST_F(RegistryTest, Rw1CarriesTheNameEveryTimeAndMinusOneIsNull) {
  Registered a("a");
  MemIn in(le32(1) + "a" + le32(0xFFFFFFFF) + le32(1) + "a");
  G1RwRegistry1 reader;
  EXPECT_EQ(reader.read_factory(in.in, true), &a);
  EXPECT_EQ(reader.read_factory(in.in, true), nullptr);
  EXPECT_EQ(reader.read_factory(in.in, true), &a);
  EXPECT_TRUE(in.in.good());
  EXPECT_EQ(reader.met_factories.size(), 2u);
}

// rw2 puts a 16-bit word before each reference. 0xFFFF introduces a length and a name; any other
// value is a zero-based index into the met factories, so 0 is "a" and 1 is "b".
TEST_F(RegistryTest, Rw2UsesZeroBasedShortIndices) {
  Registered a("a"), b("b");
  MemIn in(le16(0xFFFF) + le32(1) + "a" + le16(0xFFFF) + le32(1) + "b" + le16(0) + le16(1));
  G1RwRegistry2 reader;
  EXPECT_EQ(reader.read_factory(in.in, true), &a);
  EXPECT_EQ(reader.read_factory(in.in, true), &b);
  EXPECT_EQ(reader.read_factory(in.in, true), &a);
  EXPECT_EQ(reader.read_factory(in.in, true), &b);
  EXPECT_TRUE(in.in.good());
}

// 32768 "q" names fill indices 0 through 0x7FFF, so "z" lands at 0x8000. Reading it back works
// only if the 16-bit word is treated as unsigned, not as -32768.
TEST_F(RegistryTest, Rw2IndicesAboveTheSignedRangeStillNameFactories) {
  Registered z("z");
  std::string bytes;
  for (int i = 0; i < 0x8000; ++i) bytes += le16(0xFFFF) + le32(1) + "q";
  bytes += le16(0xFFFF) + le32(1) + "z" + le16(0x8000);
  MemIn in(bytes);
  G1RwRegistry2 reader;
  // warn is false so 32768 warnings about the unknown "q" stay out of the log.
  for (int i = 0; i < 0x8000; ++i) reader.read_factory(in.in, false);
  EXPECT_EQ(reader.read_factory(in.in, false), &z);
  EXPECT_EQ(reader.read_factory(in.in, false), &z);  // index 32768
  EXPECT_TRUE(in.in.good());
}

TEST_F(RegistryTest, Rw2ShortLengthIsLogged) {
  // After the 0xFFFF marker only 2 bytes remain, too few for the 4-byte name length.
  MemIn in(le16(0xFFFF) + "ab", 0);
  G1RwRegistry2 reader;
  EXPECT_EQ(reader.read_factory(in.in, true), nullptr);
  EXPECT_TRUE(in.in.fail());
  EXPECT_THAT(log_text(), HasSubstr("[orvik.io] error: Failed to read factory name length."));
}

// Indices that name no factory met: fail bit and a log line with mask 0, an
// InvalidFactoryIdError through the default mask.
struct BadIndex {
  const char* what;
  std::string bytes;  // after one factory "a" has been met
  bool rw2;
  // number is the index as the log reports it. For rw2 it is the raw word plus one (1 becomes 2,
  // 0x8000 becomes 32769, 0xFFFE becomes 65535), so both formats report 1-based values; a legacy
  // 0x80000000 shows as INT_MIN.
  int number;
};

TEST_F(RegistryTest, InvalidIndicesFailTheStream) {
  const BadIndex cases[] = {
      {"legacy index 0", le32(0) + le32(0), false, 0},
      {"legacy index past the end", le32(0) + le32(2), false, 2},
      {"legacy negative index", le32(0) + le32(0x80000000u), false, INT_MIN},
      {"rw2 index past the end", le16(1), true, 2},
      {"rw2 index in the upper half", le16(0x8000), true, 32769},
      {"rw2 highest index", le16(0xFFFE), true, 65535},
  };
  Registered a("a");
  for (const BadIndex& c : cases) {
    SCOPED_TRACE(c.what);
    // head makes "a" the single met factory, written in the format of the registry under test.
    const std::string head = c.rw2 ? le16(0xFFFF) + le32(1) + "a" : le32(1) + "a";
    Registry1 legacy;
    G1RwRegistry2 rw2;
    BasicRegistry& reader = c.rw2 ? static_cast<BasicRegistry&>(rw2) : legacy;
    {
      MemIn in(head + c.bytes, 0);
      EXPECT_EQ(reader.read_factory(in.in, true), &a);
      EXPECT_EQ(reader.read_factory(in.in, true), nullptr);
      // Under mask 0, a bad index returns null, sets the fail bit and logs how many factories were
      // loaded.
      EXPECT_TRUE(in.in.rdstate() & Stream::failbit);
      EXPECT_THAT(log_text(), HasSubstr("[orvik.io] error: Invalid factory id (" + std::to_string(c.number) +
                                        ") while loading object. There are 1 factories loaded at the time."));
    }
    // reset empties the met factories, so the second pass again has exactly one when the bad index
    // arrives.
    reader.reset();
    {
      MemIn in(head + c.bytes);
      EXPECT_EQ(reader.read_factory(in.in, true), &a);
      try {
        reader.read_factory(in.in, true);
        FAIL() << "no exception";
      } catch (const Failure& e) {
        EXPECT_THAT(e.what(), HasSubstr("Invalid factory id (" + std::to_string(c.number) +
                                        ") while loading object. There are 1 factories loaded at this time."));
      }
    }
  }
}

TEST_F(RegistryTest, LegacyShortIndexIsLogged) {
  // After the zero marker only 2 bytes remain for the 4-byte index.
  MemIn in(le32(0) + "xy", 0);
  Registry1 reader;
  EXPECT_EQ(reader.read_factory(in.in, true), nullptr);
  EXPECT_THAT(log_text(), HasSubstr("[orvik.io] error: Failed to read factory id."));
}

// Each length is refused from the length field alone; only "abc" follows it. Registry1 under mask
// 0 fails and logs without remembering anything, while G1RwRegistry1 under the default mask throws
// the same text.
TEST_F(RegistryTest, HostileNameLengthsAreRefusedBeforeAnyAllocation) {
  const std::int32_t lengths[] = {5000, 4097, INT_MAX, -2, INT_MIN};
  for (std::int32_t length : lengths) {
    SCOPED_TRACE(length);
    const std::string expected = "Invalid factory name length (" + std::to_string(length) + ").";
    {
      MemIn in(le32(static_cast<std::uint32_t>(length)) + "abc", 0);
      Registry1 reader;
      EXPECT_EQ(reader.read_factory(in.in, true), nullptr);
      EXPECT_TRUE(in.in.rdstate() & Stream::failbit);
      EXPECT_TRUE(reader.met_factories.empty());
      EXPECT_THAT(log_text(), HasSubstr("[orvik.io] error: " + expected));
    }
    {
      MemIn in(le32(static_cast<std::uint32_t>(length)) + "abc");
      G1RwRegistry1 reader;
      try {
        reader.read_factory(in.in, true);
        FAIL() << "no exception";
      } catch (const Failure& e) {
        EXPECT_THAT(e.what(), HasSubstr(expected));
      }
    }
  }
  // rw1 has no index form: a length of 0 is refused too.
  MemIn zero(le32(0), 0);
  // For Registry1, length 0 is the index marker, but rw1 has no index form, so it refuses 0.
  G1RwRegistry1 rw1;
  EXPECT_EQ(rw1.read_factory(zero.in, true), nullptr);
  EXPECT_THAT(log_text(), HasSubstr("Invalid factory name length (0)."));
}

// The length promises 4096 bytes but only 100 arrive. The partial name is not added to
// met_factories.
TEST_F(RegistryTest, NameCutShortByTheStreamIsNotRemembered) {
  MemIn in(le32(4096) + std::string(100, 'n'), 0);
  Registry1 reader;
  EXPECT_EQ(reader.read_factory(in.in, true), nullptr);
  EXPECT_TRUE(reader.met_factories.empty());
  EXPECT_TRUE(in.in.fail());
  EXPECT_THAT(log_text(), HasSubstr("[orvik.io] error: Reading factory name failed."));
}

// Unknown names are still remembered, as null entries, so later indices keep their positions:
// index 1 returns the null "ghost" entry without failing the stream. The warn flag decides whether
// a warning is logged.
TEST_F(RegistryTest, UnknownNamesAreRememberedAsNullAndWarnedOnlyWhenAsked) {
  MemIn in(le32(5) + "ghost" + le32(6) + "silent" + le32(0) + le32(1));
  Registry1 reader;
  EXPECT_EQ(reader.read_factory(in.in, true), nullptr);
  EXPECT_EQ(reader.read_factory(in.in, false), nullptr);
  EXPECT_EQ(reader.met_factories.size(), 2u);
  EXPECT_EQ(reader.read_factory(in.in, true), nullptr);  // index 1: the null entry, no failure
  EXPECT_TRUE(in.in.good());
  const std::string log = log_text();
  EXPECT_THAT(log, HasSubstr("[orvik.io] warning: `ghost' factory not found."));
  EXPECT_THAT(log, Not(HasSubstr("silent")));
}

// normalize_factory_name shortens each known prefix followed by "::" wherever it occurs, and
// returns whether anything changed. "windows:" with a single colon is left alone.
TEST(FactoryNames, NormalizeShortensEveryKnownPrefix) {
  struct Case {
    const char* in;
    const char* out;
    bool replaced;
  };
  const Case cases[] = {
      {"windows::graphics::Surface", "win::g::Surface", true},
      {"mathematics::Vector", "math::Vector", true},
      {"scene_graph::Node", "sg::Node", true},
      {"direct3d::Texture", "d3d::Texture", true},
      {"a::windows::b::windows::c", "a::win::b::win::c", true},
      {"graphics::scene_graph::direct3d::mathematics::X", "g::sg::d3d::math::X", true},
      {"win::g::Surface", "win::g::Surface", false},
      {"windows:", "windows:", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    std::string name = c.in;
    EXPECT_EQ(orvik::io::normalize_factory_name(name), c.replaced) << c.in;
    EXPECT_EQ(name, c.out) << c.in;
  }
}

// A long name finds the factory registered under its short form. An exact registration of the long
// name wins while it exists. "windows::Bitmap" shortens to a name nobody registered, so it gives
// null.
TEST(FactoryNames, LongNamesAreFoundUnderTheirShortForm) {
  Registered shortForm("win::g::Bitmap");
  EXPECT_EQ(find_factory("windows::graphics::Bitmap"), &shortForm);
  EXPECT_EQ(find_factory("win::g::Bitmap"), &shortForm);
  EXPECT_EQ(find_factory("windows::Bitmap"), nullptr);
  {
    Registered exact("windows::graphics::Bitmap");
    EXPECT_EQ(find_factory("windows::graphics::Bitmap"), &exact);
  }
  // Once the short name is unregistered, the long form no longer finds anything.
  unregister_factory("win::g::Bitmap");
  EXPECT_EQ(find_factory("windows::graphics::Bitmap"), nullptr);
}

// Names read from a stream go through the same aliasing, so the 17-byte "scene_graph::Node"
// resolves to "sg::Node".
TEST_F(RegistryTest, AliasesApplyToNamesReadFromAStream) {
  Registered shortForm("sg::Node");
  MemIn in(le32(17) + "scene_graph::Node");
  Registry1 reader;
  EXPECT_EQ(reader.read_factory(in.in, true), &shortForm);
}

}  // namespace
