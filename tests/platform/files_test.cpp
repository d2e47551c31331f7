// Path resolution, listing, file handles and mappings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "files_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer in place and returns null on failure; an ASSERT in
    // SetUp stops the test before it touches a folder that does not exist.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ + "/DATA/Sub");
    put("DATA/board.txt", "board");
    put("DATA/Sub/File.txt", "file");
    put("DATA/a.txt", "lower");
    put("DATA/A.TXT", "upper");
  }
  void TearDown() override {
    // Clears any injected mapping-growth failure, so one a test left armed cannot reach the next
    // test.
    plat::test_fail_mapping_growth(0);
    fs::remove_all(root_);
  }
  // The temporary ofstream is destroyed at the end of the statement, which closes it, so the text
  // is on disk before any test reads it.
  void put(const std::string& rel, const std::string& text) { std::ofstream(root_ + "/" + rel, std::ios::binary) << text; }
  std::string root_;
};

}  // namespace

// Rules shown by the table: backslashes become slashes; each existing component takes its on-disk
// spelling; "//" collapses but "." and ".." stay as written; an exact-case name wins; otherwise
// the byte-wise smallest match wins ('A' is 0x41 and 'a' is 0x61, so A.TXT beats a.txt); from the
// first missing component on, the input spelling is kept; a trailing slash survives; empty stays
// empty.
TEST_F(FilesTest, ResolvesWindowsStyleNames) {
  const std::string r = root_;
  struct Case {
    std::string in, out;
  } cases[] = {
      {r + "/DATA/board.txt", r + "/DATA/board.txt"},            // exact
      {r + "/data/board.txt", r + "/DATA/board.txt"},            // case of a folder
      {r + "\\DATA\\board.txt", r + "/DATA/board.txt"},          // backslashes
      {r + "\\data\\SUB\\file.TXT", r + "/DATA/Sub/File.txt"},   // every component
      {r + "//data/./sub/../board.txt", r + "/DATA/./Sub/../board.txt"},
      {r + "/DATA/a.txt", r + "/DATA/a.txt"},                    // exact match wins
      {r + "/data/a.Txt", r + "/DATA/A.TXT"},                    // else the smallest match
      {r + "/data/new.txt", r + "/DATA/new.txt"},                // missing leaf keeps its spelling
      {r + "/data/NoDir/Sub/x", r + "/DATA/NoDir/Sub/x"},        // nothing resolved below a miss
      {r + "/data/sub/", r + "/DATA/Sub/"},
      {"", ""},
  };
  // Streaming c.in into the failure message shows which input case failed.
  for (const auto& c : cases) EXPECT_EQ(plat::resolve_path(c.in), c.out) << c.in;

  // Relative names resolve from the working folder.
  std::string saved = plat::current_dir();
  // A relative input resolves against the working folder and stays relative, with no root prefix
  // added.
  ASSERT_TRUE(plat::set_current_dir(root_));
  EXPECT_EQ(plat::resolve_path("data\\sub\\FILE.txt"), "DATA/Sub/File.txt");
  EXPECT_TRUE(plat::file_exists("data/board.txt"));
  // Restores the working folder so later tests still resolve names from where they started.
  ASSERT_TRUE(plat::set_current_dir(saved));
}

TEST_F(FilesTest, ExistenceSizeAndListing) {
  EXPECT_TRUE(plat::file_exists(root_ + "/data/BOARD.TXT"));
  EXPECT_TRUE(plat::file_exists(root_ + "\\data"));
  EXPECT_FALSE(plat::file_exists(root_ + "/data/none.txt"));
  EXPECT_TRUE(plat::is_directory(root_ + "/data/sub"));
  EXPECT_FALSE(plat::is_directory(root_ + "/data/board.txt"));
  EXPECT_EQ(plat::file_size(root_ + "/data/board.txt"), 5);
  // A folder exists but has no size, so file_size gives -1.
  EXPECT_EQ(plat::file_size(root_ + "/data"), -1);

  std::vector<plat::DirEntry> entries;
  ASSERT_TRUE(plat::list_dir(root_ + "/data", entries));
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name + (e.is_dir ? "/" : ""));
  // Names come back in byte order, so uppercase names sort before lowercase ones ("A.TXT" < "Sub"
  // < "a.txt" < "board.txt"), and each carries its on-disk case.
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "Sub/", "a.txt", "board.txt"}));
  EXPECT_FALSE(plat::list_dir(root_ + "/missing", entries));
  // entries still held four items from the earlier listing, so a failed list_dir also clears its
  // output.
  EXPECT_TRUE(entries.empty());

  ASSERT_TRUE(plat::make_dir(root_ + "/data/NEW"));
  // The destination spells NEW as "new", so the folder in the target path is also matched without
  // regard to case.
  EXPECT_TRUE(plat::rename_file(root_ + "/data/BOARD.txt", root_ + "/data/new/moved.txt"));
  EXPECT_TRUE(plat::file_exists(root_ + "/DATA/NEW/moved.txt"));
  EXPECT_TRUE(plat::remove_file(root_ + "/data/new/MOVED.TXT"));
  EXPECT_TRUE(plat::remove_dir(root_ + "/data/new"));
  // Fails because the folder holding the file was already removed.
  EXPECT_FALSE(plat::remove_file(root_ + "/data/new/moved.txt"));
}

TEST_F(FilesTest, FileHandleReadWriteSeek) {
  plat::File f;
  // open_exclusive with open_create succeeds here only because out.bin does not exist yet.
  ASSERT_TRUE(f.open(root_ + "\\data\\out.bin", plat::File::open_read | plat::File::open_write |
                                                    plat::File::open_create | plat::File::open_exclusive));
  EXPECT_EQ(f.write("hello world", 11), 11);
  EXPECT_EQ(f.size(), 11);
  EXPECT_EQ(f.seek(6, plat::File::Seek::begin), 6);
  char buf[16] = {};
  // Reading from offset 6 of the 11-byte file yields 5 bytes; the zeroed buffer supplies the
  // terminator EXPECT_STREQ needs.
  EXPECT_EQ(f.read(buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(f.read(buf, sizeof buf), 0);
  // Seeking -5 from the end of the 11-byte file gives 11 - 5 = 6.
  EXPECT_EQ(f.seek(-5, plat::File::Seek::end), 6);
  EXPECT_EQ(f.tell(), 6);
  EXPECT_TRUE(f.truncate(5));
  EXPECT_EQ(f.size(), 5);
  plat::File moved = std::move(f);
  // A moved-from File reports itself closed, so only moved owns the handle.
  EXPECT_FALSE(f.is_open());
  EXPECT_TRUE(moved.close());
  EXPECT_EQ(plat::file_size(root_ + "/DATA/out.bin"), 5);

  plat::File g;
  EXPECT_FALSE(g.open(root_ + "/data/out.bin", plat::File::open_write | plat::File::open_create | plat::File::open_exclusive));
  EXPECT_EQ(g.error(), plat::FileError::exists);
  EXPECT_FALSE(g.open(root_ + "/data/none.bin", plat::File::open_read));
  EXPECT_EQ(g.error(), plat::FileError::not_found);
  // Opening a folder for reading is reported as access_denied, not not_found.
  EXPECT_FALSE(g.open(root_ + "/data/sub", plat::File::open_read));
  EXPECT_EQ(g.error(), plat::FileError::access_denied);
  // read on a handle that never opened returns -1 and sets bad_argument.
  EXPECT_EQ(g.read(buf, 1), -1);
  EXPECT_EQ(g.error(), plat::FileError::bad_argument);
}

TEST_F(FilesTest, ReadMappingStaysInsideTheFile) {
  plat::File f;
  ASSERT_TRUE(f.open(root_ + "/data/board.txt", plat::File::open_read));
  plat::Mapping m;
  // Asking for 6 bytes of the 5-byte file fails.
  EXPECT_FALSE(m.map(f, 6, plat::Mapping::Access::read));  // past the end
  EXPECT_FALSE(m.map(f, 5, plat::Mapping::Access::read_write));  // not opened for writing
  EXPECT_EQ(m.error(), plat::FileError::access_denied);
  ASSERT_TRUE(m.map(f, 5, plat::Mapping::Access::read));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m.data()), m.size()), "board");
  EXPECT_FALSE(m.writable());
  // A read-only mapping refuses to grow and keeps its size.
  EXPECT_FALSE(m.grow(100));
  EXPECT_EQ(m.size(), 5u);
}

TEST_F(FilesTest, WritableMappingGrowsWithTheFile) {
  plat::Mapping m;
  {
    plat::File f;
    ASSERT_TRUE(f.open(root_ + "/w.bin", plat::File::open_read | plat::File::open_write | plat::File::open_create));
    // A read_write mapping longer than the file extends the file to the mapping length.
    ASSERT_TRUE(m.map(f, 10, plat::Mapping::Access::read_write));
    EXPECT_EQ(f.size(), 10);  // extended to the mapping
  }  // the mapping outlives the handle it came from
  std::memcpy(m.data(), "0123456789", 10);
  // 1 << 20 is 1048576 bytes; growing the mapping also lengthens the file, and the first ten bytes
  // survive the move.
  ASSERT_TRUE(m.grow(1 << 20));
  EXPECT_EQ(m.size(), size_t{1} << 20);
  EXPECT_EQ(plat::file_size(root_ + "/w.bin"), 1 << 20);
  EXPECT_EQ(std::memcmp(m.data(), "0123456789", 10), 0);
  // Writing the last byte shows the whole grown range can be written.
  m.data()[(1 << 20) - 1] = 'Z';
  // Asking for less than the current size succeeds and changes nothing.
  EXPECT_TRUE(m.grow(100));  // smaller: nothing to do
  EXPECT_EQ(m.size(), size_t{1} << 20);

  // Failures leave mapping, data and file length as they were.
  plat::test_fail_mapping_growth(1, plat::FileError::no_space);
  // With the injected no_space failure armed, this grow fails and reports no_space.
  EXPECT_FALSE(m.grow(2 << 20));
  EXPECT_EQ(m.error(), plat::FileError::no_space);
  // A request of 1 << 62 bytes fails with too_large; size, file length and the 'Z' written earlier
  // all stay unchanged.
  EXPECT_FALSE(m.grow(size_t{1} << 62));
  EXPECT_EQ(m.error(), plat::FileError::too_large);
  EXPECT_EQ(m.size(), size_t{1} << 20);
  EXPECT_EQ(plat::file_size(root_ + "/w.bin"), 1 << 20);
  EXPECT_EQ(m.data()[(1 << 20) - 1], 'Z');

  // After flush and unmap, reading the file through a plain ifstream confirms the written bytes
  // reached the disk.
  EXPECT_TRUE(m.flush());
  m.unmap();
  std::ifstream in(root_ + "/w.bin", std::ios::binary);
  char head[10];
  in.read(head, 10);
  EXPECT_EQ(std::string(head, 10), "0123456789");
}

TEST_F(FilesTest, StreamsWithDeniedSharing) {
  // The "rt" text mode and the case-mismatched name both work, and the last argument false opens
  // without denying sharing.
  std::FILE* a = plat::open_stream(root_ + "/data/BOARD.TXT", "rt", false);
  ASSERT_NE(a, nullptr);
  char buf[8] = {};
  EXPECT_EQ(std::fread(buf, 1, 5, a), 5u);
  EXPECT_STREQ(buf, "board");
  std::fclose(a);

  std::FILE* locked = plat::open_stream(root_ + "/data/board.txt", "r+b", true);
  ASSERT_NE(locked, nullptr);
  // While locked is open with sharing denied, a second open fails, and the failed "wb" open does
  // not truncate the file (its size is still 5).
  EXPECT_EQ(plat::open_stream(root_ + "/data/board.txt", "wb", true), nullptr);
  EXPECT_EQ(plat::file_size(root_ + "/data/board.txt"), 5);
  std::fclose(locked);
  // "xb" means exclusive create, which fails because the file already exists.
  EXPECT_EQ(plat::open_stream(root_ + "/data/board.txt", "xb", false), nullptr);
  EXPECT_EQ(plat::open_stream(root_ + "/missing/x", "r", true), nullptr);
}
