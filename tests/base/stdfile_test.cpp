// Stdio wrappers, path splitting, existence test and directory scan.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/path.h"
#include "base/report_retry.h"
#include "base/stdfile.h"

namespace fs = std::filesystem;

namespace {

// SetUp creates a fresh folder under the system temp folder with mkdtemp, which rewrites the
// XXXXXX in place (hence pattern.data()). It also clears the last report. TearDown deletes the
// folder and everything in it.
class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "stdfile_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    baseLastReport() = 0;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (fs::path(dir_) / name).string(); }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    // Returns the whole file as bytes, or an empty string if it cannot be opened.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

}  // namespace

TEST(Stdio, ModeTextFromFlags) {
  struct Case {
    unsigned flags;
    const char* mode;
  } cases[] = {
      {5, "rb"}, {2, "wt"}, {3, "r+t"}, {8, "at"}, {1, "rt"}, {6, "wb"}, {8 | 1 | 2, "a+t"}, {0x80 | 0x10 | 4, "w+b"},
  };
  // From the cases: 1 reads, 2 writes, 8 appends, and 4 selects binary, otherwise text. Read with
  // write gives "r+t", and append with read and write gives "a+t".
  for (const auto& c : cases) EXPECT_EQ(stdioModeText(c.flags), c.mode) << c.flags;
}

TEST(Stdio, StandardStreamsAreHandedOutAndNeverClosed) {
  // The pointer values 1 and 2 and null act as selectors for stdout, stderr and stdin. The
  // stdioSTDOUT and stdioSTDIN flags do the same whatever the name.
  EXPECT_EQ(stdioOpen(reinterpret_cast<const char*>(uintptr_t{1}), 0), stdout);
  EXPECT_EQ(stdioOpen("ignored", stdioSTDOUT), stdout);
  EXPECT_EQ(stdioOpen(nullptr, 0), stdin);
  EXPECT_EQ(stdioOpen("ignored", stdioSTDIN), stdin);
  EXPECT_EQ(stdioOpen(reinterpret_cast<const char*>(uintptr_t{2}), 0), stderr);
  // Closing a standard stream or null returns 0 without closing it, as the later fputs on stdout
  // shows.
  EXPECT_EQ(stdioCloseChecked(stdout), 0);
  EXPECT_EQ(stdioCloseChecked(stderr), 0);
  EXPECT_EQ(stdioCloseChecked(nullptr), 0);
  EXPECT_GE(std::fputs("", stdout), 0);  // still open
}

TEST_F(TempFolder, OpenWriteReadAndFailures) {
  fs::create_directory(path("Sounds"));
  // Written through "\sounds\" yet read back from "Sounds/", so the name matches a folder whose
  // case differs and the backslashes act as separators.
  std::FILE* out = stdioOpenChecked((dir_ + "\\sounds\\clip.mp3").c_str(), stdioWRITE | stdioBINARY);
  ASSERT_NE(out, nullptr);
  std::fputs("ID3 data", out);
  EXPECT_EQ(stdioCloseChecked(out), 0);
  EXPECT_EQ(read("Sounds/clip.mp3"), "ID3 data");

  // Flags 5 are read plus binary, and the name differs from the file only in case.
  std::FILE* in = stdioOpenChecked(path("SOUNDS/CLIP.MP3").c_str(), 5);
  ASSERT_NE(in, nullptr);
  std::fseek(in, 0, SEEK_END);
  EXPECT_EQ(std::ftell(in), 8);
  EXPECT_EQ(stdioCloseChecked(in), 0);
  EXPECT_EQ(baseLastReport(), 0);

  // stdioOpen fails without reporting; only the checked variant reports -17.
  EXPECT_EQ(stdioOpen(path("missing.wav").c_str(), 5), nullptr);
  EXPECT_EQ(baseLastReport(), 0);
  EXPECT_EQ(stdioOpenChecked(path("missing.wav").c_str(), 5), nullptr);
  EXPECT_EQ(baseLastReport(), -17);
}

TEST_F(TempFolder, DeniedSharingKeepsOthersOutWithoutEmptyingTheFile) {
  std::ofstream(path("log.txt")) << "keep me";
  std::FILE* first = stdioOpen(path("log.txt").c_str(), stdioREAD | stdioWRITE | stdioDENY_SHARING);
  ASSERT_NE(first, nullptr);
  // The refused second open leaves the file untouched rather than emptying it first. After the
  // first stream closes, the same open succeeds and empties the file.
  EXPECT_EQ(stdioOpen(path("log.txt").c_str(), stdioWRITE | stdioDENY_SHARING), nullptr);
  EXPECT_EQ(read("log.txt"), "keep me");
  EXPECT_EQ(stdioCloseChecked(first), 0);
  std::FILE* second = stdioOpen(path("log.txt").c_str(), stdioWRITE | stdioDENY_SHARING);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(stdioCloseChecked(second), 0);
  EXPECT_EQ(read("log.txt"), "");
}

TEST(Path, Split) {
  struct Case {
    std::string path, dir, name, ext;
  } cases[] = {
      {"C:\\games\\vantrel\\game.exe", "C:\\games\\vantrel\\", "game", ".exe"},
      {"folder/name", "folder/", "name", ""},
      {"archive.tar.gz", "", "archive.tar", ".gz"},
      {"dir.d/file", "dir.d/", "file", ""},
      {"C:name.txt", "C:", "name", ".txt"},
      {"plain", "", "plain", ""},
      {"data/", "data/", "", ""},
      {".hidden", "", "", ".hidden"},
      {"", "", "", ""},
      {std::string(300, 'a') + "/" + std::string(300, 'b') + ".c", std::string(300, 'a') + "/", std::string(300, 'b'),
       ".c"},
  };
  for (const auto& c : cases) {
    // Outputs start as "x" to show that each field is overwritten, even with an empty string.
    std::string dir = "x", name = "x", ext = "x";
    pathSplit(c.path.c_str(), &dir, &name, &ext);
    EXPECT_EQ(dir, c.dir) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(ext, c.ext) << c.path;
  }
  std::string name = "x";
  // Null outputs are skipped, and a null path gives empty fields.
  pathSplit("a/b.c", nullptr, &name, nullptr);
  EXPECT_EQ(name, "b");
  pathSplit(nullptr, nullptr, &name, nullptr);
  EXPECT_EQ(name, "");
}

TEST_F(TempFolder, ExistsAndScan) {
  fs::create_directories(path("DATA/empty"));
  std::ofstream(path("DATA/b.txt")) << "b";
  std::ofstream(path("DATA/A.bmp")) << "a";
  EXPECT_TRUE(fileExists(path("DATA").c_str()));
  // fileExists also accepts backslashes and a name whose case differs.
  EXPECT_TRUE(fileExists((dir_ + "\\data\\B.TXT").c_str()));
  EXPECT_FALSE(fileExists(path("DATA/c.txt").c_str()));
  EXPECT_FALSE(fileExists(""));
  EXPECT_FALSE(fileExists(nullptr));

  FileFind* scan = findFirst((dir_ + "/data").c_str());
  ASSERT_NE(scan, nullptr);
  std::vector<std::string> names;
  std::vector<bool> folders;
  // findFirst already holds the first entry, hence the do-while loop. Once the entries run out,
  // findNext keeps returning false.
  do {
    names.push_back(findName(scan));
    folders.push_back(findIsFolder(scan));
  } while (findNext(scan));
  EXPECT_FALSE(findNext(scan));
  findClose(scan);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "A.bmp", "b.txt", "empty"}));
  EXPECT_EQ(folders, (std::vector<bool>{true, true, false, false, true}));

  // An empty folder still lists its own entries; a missing one gives null.
  scan = findFirst(path("DATA/EMPTY").c_str());
  ASSERT_NE(scan, nullptr);
  EXPECT_STREQ(findName(scan), ".");
  findClose(scan);
  EXPECT_EQ(findFirst(path("nothing").c_str()), nullptr);
  // findClose accepts null.
  findClose(nullptr);
}
