// Archives: paths that run through ZIP files, member-name comparison,
// forward-only members, damaged and truncated archives.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "io_test_support.h"
#include "orvik/archive.h"
#include "orvik/exception.h"
#include "orvik/stream.h"
#include "orvik/zip_file.h"

namespace {

using iotest::pattern;
using iotest::read_file;
using iotest::TempDir;
using iotest::write_file;
using iotest::write_zip;
using orvik::io::Stream;
namespace m = orvik::mode;

// Reads a whole member through an archive stream opened raw.
std::string read_member(const std::string& path, int mask = 0) {
  // The default mask of 0 makes a failure only set the stream's state instead of throwing, as
  // MissingMemberFailsWithThePlainFilesError shows. A missing member therefore comes back as an
  // empty string, because the loop never runs.
  orvik::io::IArcStream s(path, orvik::io::open_raw, mask);
  std::string out;
  char buf[1000];
  // The last read_some can return fewer bytes than the buffer holds. Only its count n is appended,
  // so a member of 2500 bytes gives 1000 + 1000 + 500.
  while (s.good()) {
    int n = s.read_some(buf, sizeof buf);
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// pack.zip sits inside data/, and data.zip sits one level up with its own pack/ entries. A path
// under data/pack/ can therefore resolve in either archive, and the tests use that to check which
// one wins.
class Zip : public ::testing::Test {
 protected:
  void SetUp() override {
    img = pattern(3000, 7);
    ASSERT_TRUE(write_zip(dir / "data/pack.zip", {{"IMG.bmp", img}, {"stored.bin", "plain bytes", false}}));
    ASSERT_TRUE(write_zip(dir / "data.zip", {{"pack/img.bmp", "from data.zip"}, {"pack/other.txt", "other"}}));
  }
  TempDir dir;
  std::string img;
  orvik::io::ZipFormat zip_format;  // registered while the test runs
};

// Requests are folded to the entry IMG.bmp regardless of case. The search falls through to
// data.zip only for names that pack.zip lacks.
TEST_F(Zip, PathThroughAZipFileOpensItsMember) {
  EXPECT_EQ(read_member(dir / "data/pack/img.bmp"), img);
  EXPECT_EQ(read_member(dir / "data/pack/IMG.BMP"), img);
  EXPECT_EQ(read_member(dir / "data/pack/stored.bin"), "plain bytes");
  // Not in pack.zip: the next archive up holds pack/other.txt.
  EXPECT_EQ(read_member(dir / "data/pack/other.txt"), "other");
  // A plain file wins over an archive member.
  write_file(dir / "data/pack/img.bmp", "plain file");
  EXPECT_EQ(read_member(dir / "data/pack/img.bmp"), "plain file");
}

// Deleting pack.zip forces the lookup up to data.zip, where the entry is pack/img.bmp. The request
// still matches with backslash separators and with folder and file names in other letter cases.
TEST_F(Zip, BackslashPathFindsEntryWithSlashes) {
  std::string base = dir.path().string();
  std::remove((dir / "data/pack.zip").c_str());
  EXPECT_EQ(read_member(base + "\\data\\pack\\img.bmp"), "from data.zip");
  EXPECT_EQ(read_member(base + "/DATA/Pack/Img.BMP"), "from data.zip");
}

// With mask 0, the stream only sets failbit and stays closed. With the default mask, it throws a
// Failure that carries the plain file error text and the path quoted as ('path').
TEST_F(Zip, MissingMemberFailsWithThePlainFilesError) {
  std::string path = dir / "data/pack/none.bmp";
  orvik::io::IArcStream quiet(path, orvik::io::open_raw, 0);
  EXPECT_EQ(quiet.rdstate(), Stream::failbit);
  EXPECT_FALSE(quiet.is_open());
  try {
    orvik::io::IArcStream s(path, orvik::io::open_raw);
    ADD_FAILURE() << "no exception";
  } catch (const orvik::io::Failure& e) {
    std::string what = e.what();
    EXPECT_NE(what.find("No such file"), std::string::npos) << what;
    EXPECT_NE(what.find("('" + path + "')"), std::string::npos) << what;
  }
}

// stored.bin holds the 11 bytes "plain bytes", so a read of 100 runs off the end. The message then
// names no path, and both eofbit and failbit are left set.
TEST_F(Zip, ShortReadOfAMemberThrowsWithoutAName) {
  orvik::io::IArcStream s(dir / "data/pack/stored.bin", orvik::io::open_raw);
  char buf[100];
  try {
    s.read(buf, 100);
    ADD_FAILURE() << "no exception";
  } catch (const orvik::io::Failure& e) {
    EXPECT_STREQ(e.what(), "i/o error");
  }
  EXPECT_EQ(s.rdstate(), Stream::eofbit | Stream::failbit);
}

// The "archive?member" form opens img.bmp, a 3000-byte member. Trace: a seek to 1000, then a read
// of 1 byte, puts the position at 1001, and adding 999 reaches 2000. A negative position or one
// past 3000 returns -1. The unknown direction 3 returns 0. Any move backwards, or relative to the
// end, throws.
TEST_F(Zip, MembersSeekForwardOnly) {
  orvik::ZipFile f;
  ASSERT_TRUE(f.open(dir / "data/pack.zip?img.bmp", m::input | m::binary));
  EXPECT_EQ(f.seek(1000, orvik::seek_dir::begin), 1000);  // skipped in pieces
  char c;
  ASSERT_EQ(f.read(&c, 1), 1);
  EXPECT_EQ(c, img[1000]);
  EXPECT_EQ(f.seek(0, orvik::seek_dir::current), 1001);
  EXPECT_EQ(f.seek(999, orvik::seek_dir::current), 2000);
  ASSERT_EQ(f.read(&c, 1), 1);
  EXPECT_EQ(c, img[2000]);
  EXPECT_EQ(f.seek(-1, orvik::seek_dir::begin), -1);
  EXPECT_EQ(f.seek(5, 3), 0);                                 // no such direction
  EXPECT_EQ(f.seek(5000, orvik::seek_dir::current), -1);      // past the end
  EXPECT_THROW(f.seek(0, orvik::seek_dir::begin), orvik::Exception);
  EXPECT_THROW(f.seek(-1, orvik::seek_dir::current), orvik::Exception);
  EXPECT_THROW(f.seek(0, orvik::seek_dir::end), orvik::Exception);
}

// Output modes throw before any archive work. A path without "?" throws. A second open on an open
// file returns false. close reports true only the first time.
TEST_F(Zip, UnsupportedMemberOperationsAreRefused) {
  orvik::ZipFile f;
  for (int mode : {m::output | m::binary, m::input | m::output}) {
    try {
      f.open(dir / "data/pack.zip?img.bmp", mode);
      ADD_FAILURE() << "no exception";
    } catch (const orvik::Exception& e) {
      EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
    }
  }
  EXPECT_THROW(f.open(dir / "data/pack.zip", m::input), orvik::Exception);  // no "?"
  ASSERT_TRUE(f.open(dir / "data/pack.zip?img.bmp", m::input | m::binary));
  EXPECT_FALSE(f.open(dir / "data/pack.zip?img.bmp", m::input | m::binary));  // already open
  EXPECT_THROW(f.size(), orvik::Exception);
  EXPECT_THROW(f.flush(), orvik::Exception);
  EXPECT_THROW(f.write("x", 1), orvik::Exception);
  EXPECT_THROW(f.error_info(), orvik::Exception);
  EXPECT_TRUE(f.close());
  EXPECT_FALSE(f.close());
}

// A one-byte read fills the buffer, so the seek to 100 lands inside it. The seek to 15000 skips
// ahead through the member, and the later read confirms the byte and tell. Going back to 10
// throws.
TEST_F(Zip, StreamSeeksForwardInAMemberButNotBack) {
  std::string big = pattern(20000, 3);
  ASSERT_TRUE(write_zip(dir / "big.zip", {{"big.bin", big}}));
  orvik::io::IArcStream s(dir / "big/big.bin", orvik::io::open_raw);
  char c;
  s.read(&c, 1);
  EXPECT_EQ(s.seek(100), 100);      // inside what is buffered
  EXPECT_EQ(s.seek(15000), 15000);  // beyond it: skipped
  s.read(&c, 1);
  EXPECT_EQ(c, big[15000]);
  EXPECT_EQ(s.tell(), 15001);
  EXPECT_THROW(s.seek(10), orvik::Exception);
}

TEST_F(Zip, MemberWithoutHeaderNeedsTheRawBit) {
  // Opening reads a header; a legacy member must go back to its start,
  // which members refuse.
  EXPECT_THROW(orvik::io::IArcStream s(dir / "data/pack/stored.bin"), orvik::Exception);
  // A member that starts with a g1rw header needs no return.
  std::string rw1("rw1\0", 4);
  // The header is the 4-byte tag followed by 20 zero bytes, 24 bytes in all. Opening without
  // open_raw consumes them, so the first four bytes read are "body".
  rw1 += std::string(20, '\0') + "body";
  ASSERT_TRUE(write_zip(dir / "hdr.zip", {{"h.bin", rw1}}));
  orvik::io::IArcStream s(dir / "hdr/h.bin");
  char buf[4];
  EXPECT_EQ(s.read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "body");
}

TEST_F(Zip, LongMemberNames) {
  std::string name = "d/" + std::string(3000, 'n') + ".bin";
  ASSERT_TRUE(write_zip(dir / "long.zip", {{name, "long"}, {"short.bin", "short"}}));
  EXPECT_EQ(read_member(dir / "long/" + name), "long");
  EXPECT_EQ(read_member(dir / "long/short.bin"), "short");
  // The requested name is only a prefix of the stored one, lacking ".bin". Because a whole-name
  // match is required, the open fails.
  orvik::io::IArcStream s(dir / "long/" + std::string(3000, 'n'), orvik::io::open_raw, 0);
  EXPECT_TRUE(s.fail());
}

TEST(ZipNames, MemberNameComparison) {
  struct Case {
    const char* entry;
    const char* requested;
    bool match;
  };
  const Case cases[] = {
      {"img.bmp", "img.bmp", true},     {"img.bmp", "IMG.BMP", true},      {"IMG.BMP", "img.bmp", true},
      {"pack/img.bmp", "pack\\img.bmp", true}, {"pack/img.bmp", "pack/img.bmp", true},
      {"pack\\img.bmp", "pack/img.bmp", false},  // only an entry's '/' matches a '\'
      {"img.bmp", "img.bm", false},     {"img.bm", "img.bmp", false},      {"", "", true},
      {"\xc4.bin", "\xe4.bin", false},  // no folding beyond ASCII letters
      {"a[b", "A{B", false},            {"@", "`", false},
  };
  // '[' and '{', and '@' and '`', differ by 0x20 in the same way as ASCII upper and lower case.
  // They must still not match, because only letters fold.
  for (const Case& c : cases)
    EXPECT_EQ(orvik::zip_member_name_matches(c.entry, c.requested), c.match) << c.entry << " / " << c.requested;
}

// Records what the search tries, opening nothing.
class Recorder : public orvik::io::ArcFormatsManager::Predicate {
 public:
  // Only calls for the format under test are recorded. Returning false makes the search go on to
  // the next candidate, so find ends with nullptr.
  bool operator()(orvik::io::ArcFormat& kind, const std::string& archive, const std::string& member) override {
    if (&kind == mine) tried.push_back(archive + " | " + member);
    return false;
  }
  orvik::io::ArcFormat* mine = nullptr;
  std::vector<std::string> tried;
};

// The trace shows the order. Each folder is tried first as itself, then with ".zip" appended,
// before moving one level up. The member path grows by the folder name that was left behind.
TEST_F(Zip, SearchOrderOfArchiveCandidates) {
  Recorder r;
  r.mine = &zip_format;
  auto& manager = orvik::io::ArcFormatsManager::instance();
  EXPECT_EQ(manager.find("data/pack/img.bmp", r), nullptr);
  EXPECT_EQ(r.tried, (std::vector<std::string>{"data/pack | img.bmp", "data/pack.zip | img.bmp",
                                                "data | pack/img.bmp", "data.zip | pack/img.bmp"}));
  r.tried.clear();
  manager.find("img.bmp", r);  // no folder: no archive
  manager.find("/img.bmp", r); // the root is no archive
  EXPECT_TRUE(r.tried.empty());
}

// This test has no fixture, so the only zip format is the scoped one. Once it is destroyed, the
// same path no longer resolves.
TEST(ZipFormatLifetime, DestroyedKindFindsNoMembers) {
  TempDir dir;
  ASSERT_TRUE(write_zip(dir / "a.zip", {{"m.txt", "member"}}));
  {
    orvik::io::ZipFormat zip;
    EXPECT_EQ(read_member(dir / "a/m.txt"), "member");
  }
  orvik::io::IArcStream s(dir / "a/m.txt", orvik::io::open_raw, 0);
  EXPECT_TRUE(s.fail());
}

// ---- damaged archives ----

std::size_t find_signature(const std::string& bytes, std::uint32_t sig, std::size_t from = 0) {
  // The signature's bytes are laid out least significant first, as ZIP stores them. find returns
  // npos when the signature is absent.
  char s[4] = {static_cast<char>(sig), static_cast<char>(sig >> 8), static_cast<char>(sig >> 16),
               static_cast<char>(sig >> 24)};
  return bytes.find(std::string(s, 4), from);
}

void put32(std::string& bytes, std::size_t at, std::uint32_t v) {
  // Writes v least significant byte first. The caller must ensure that at + 4 does not exceed
  // bytes.size().
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

TEST_F(Zip, TruncatedArchivesFailToOpen) {
  std::string whole = read_file(dir / "data/pack.zip");
  // Each cut removes at least the final 22 bytes, the size of a ZIP end-of-central-directory
  // record without a comment. The list also covers a file of 10 bytes and an empty file.
  for (std::size_t keep : {whole.size() - 22, whole.size() - 30, whole.size() / 2, std::size_t(10), std::size_t(0)}) {
    SCOPED_TRACE(keep);
    write_file(dir / "cut/pack.zip", whole.substr(0, keep));
    orvik::io::IArcStream s(dir / "cut/pack/img.bmp", orvik::io::open_raw, 0);
    EXPECT_EQ(s.rdstate(), Stream::failbit);
    EXPECT_THROW(orvik::io::IArcStream t(dir / "cut/pack/img.bmp", orvik::io::open_raw), orvik::io::Failure);
  }
}

TEST_F(Zip, LocalHeaderOffsetPastTheEndFails) {
  std::string bytes = read_file(dir / "data/pack.zip");
  // 0x02014b50 is the ZIP central directory header signature. Overwriting the first such header's
  // local-header offset points it far past the end of the file.
  std::size_t central = find_signature(bytes, 0x02014b50);
  ASSERT_NE(central, std::string::npos);
  put32(bytes, central + 42, 0x7ffffff0);  // relative offset of the local header
  write_file(dir / "bad/pack.zip", bytes);
  orvik::io::IArcStream s(dir / "bad/pack/img.bmp", orvik::io::open_raw, 0);
  EXPECT_TRUE(s.fail());
}

TEST_F(Zip, DamagedMemberDataFailsTheRead) {
  std::string stored = pattern(5000, 9);
  ASSERT_TRUE(write_zip(dir / "d.zip", {{"s.bin", stored, false}, {"z.bin", stored, true}}));
  std::string bytes = read_file(dir / "d.zip");
  // Change a byte inside each entry's data (after its 30-byte local header
  // and the 5-byte name).
  std::size_t first = find_signature(bytes, 0x04034b50);
  // The search starts 4 bytes past the first match so that it cannot find the first header again.
  std::size_t second = find_signature(bytes, 0x04034b50, first + 4);
  ASSERT_NE(second, std::string::npos);
  // Offset 2500 lies midway through the stored entry's 5000 bytes. Offset 40 lands early in the
  // compressed entry's data.
  bytes[first + 30 + 5 + 2500] ^= 0x5a;
  bytes[second + 30 + 5 + 40] ^= 0x5a;
  write_file(dir / "bad/d.zip", bytes);
  for (const char* name : {"s.bin", "z.bin"}) {
    SCOPED_TRACE(name);
    orvik::io::IArcStream s(dir / "bad/d/" + name, orvik::io::open_raw, 0);
    // Opening still succeeds. The damage only shows up when the data is read.
    ASSERT_TRUE(s.good());
    std::string got(5000, '\0');
    s.read(got.data(), 5000);
    EXPECT_TRUE(s.fail());  // the checksum or the inflating refuses the data
  }
}

}  // namespace
