// Mapped file objects: reading in place, writing with growth, closing,
// failure codes and the closer at process exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/mapfile.h"
#include "base/report_retry.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

class MappedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mapfile_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    baseLastReport() = 0;
  }
  void TearDown() override {
    fileCloseAll();
    plat::test_fail_mapping_growth(0);
    fs::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return (fs::path(dir_) / name).string(); }
  void write(const std::string& name, const std::string& text) const {
    fs::create_directories(fs::path(path(name)).parent_path());
    std::ofstream(path(name), std::ios::binary) << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

}  // namespace

TEST_F(MappedFileTest, ReadsAWholeFileInPlace) {
  write("DATA/Board.txt", "3 2\n1 2 3\n4 5 6\n");
  // Backslashes and another case find the file.
  MappedFile* f = fileOpenMapped(nullptr, (dir_ + "\\data\\board.TXT").c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fileLastCode(), 0);
  EXPECT_TRUE(f->flags & fileFLAG_OWN_RECORD);
  EXPECT_FALSE(f->flags & fileFLAG_WRITE);
  ASSERT_EQ(f->size, 16u);
  EXPECT_EQ(f->mappedSize, 16u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f->view), f->size), "3 2\n1 2 3\n4 5 6\n");
  EXPECT_EQ(fileOpenCount(), 1);

  // Writing to a file opened for reading is refused with a code, the data unchanged.
  EXPECT_EQ(fileWriteAt(f, 0, "xx", 2), -20);
  EXPECT_EQ(fileWriteAtChecked(f, 0, "xx", 2), -20);
  EXPECT_EQ(baseLastReport(), -20);
  EXPECT_EQ(f->view[0], '3');
  fileClose(f);
  EXPECT_EQ(fileOpenCount(), 0);
  EXPECT_EQ(read("DATA/Board.txt"), "3 2\n1 2 3\n4 5 6\n");
}

TEST_F(MappedFileTest, EmptyFileHasNoView) {
  write("empty.bin", "");
  MappedFile rec{};
  ASSERT_EQ(fileOpenMapped(&rec, path("empty.bin").c_str()), &rec);
  EXPECT_EQ(rec.size, 0u);
  EXPECT_EQ(rec.view, nullptr);
  EXPECT_FALSE(rec.flags & fileFLAG_OWN_RECORD);
  EXPECT_EQ(fileWriteAt(&rec, -1, "x", 1), -66);
  EXPECT_EQ(fileWriteAt(nullptr, -1, "x", 1), -66);
  fileClose(&rec);
  fileClose(&rec);  // not open any more: ignored
  EXPECT_EQ(rec.name, nullptr);
}

TEST_F(MappedFileTest, OpenFailuresLeaveTheirCode) {
  EXPECT_EQ(fileOpenMapped(nullptr, path("missing.bin").c_str()), nullptr);
  EXPECT_EQ(fileLastCode(), -17);
  EXPECT_EQ(baseLastReport(), 0);  // the plain form does not report
  EXPECT_EQ(fileOpenMappedChecked(nullptr, path("missing.bin").c_str()), nullptr);
  EXPECT_EQ(baseLastReport(), -17);
  EXPECT_EQ(fileOpenMapped(nullptr, dir_.c_str()), nullptr);  // a folder is not a file
  EXPECT_EQ(fileLastCode(), -17);
  EXPECT_EQ(fileCreateMappedChecked(nullptr, path("no/such/folder/x.bin").c_str(), 16, 16), nullptr);
  EXPECT_EQ(fileLastCode(), -18);
  EXPECT_EQ(baseLastReport(), -18);
  EXPECT_EQ(fileOpenMapped(nullptr, nullptr), nullptr);
  EXPECT_EQ(fileOpenCount(), 0);
}

TEST_F(MappedFileTest, WritesGrowTheMappingByTheStepAndCloseCutsToTheSize) {
  MappedFile* f = fileCreateMapped(nullptr, path("out.bin").c_str(), 4, 100);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->flags & fileFLAG_WRITE);
  EXPECT_EQ(f->mappedSize, 4u);
  ASSERT_EQ(fileWriteAt(f, -1, "0123456789", 10), 0);
  EXPECT_EQ(f->mappedSize, 104u);
  ASSERT_EQ(fileWriteAt(f, -1, "abcdefghij", 10), 0);
  EXPECT_EQ(f->mappedSize, 104u);  // grown once
  EXPECT_EQ(f->size, 20u);
  EXPECT_EQ(f->position, 20u);
  // An explicit offset inside the data rewrites it without changing the size.
  ASSERT_EQ(fileWriteAt(f, 2, "XY", 2), 0);
  EXPECT_EQ(f->size, 20u);
  EXPECT_EQ(f->position, 4u);
  // A write far beyond the mapping grows by what is missing.
  ASSERT_EQ(fileWriteAt(f, 500, nullptr, 8), 0);
  EXPECT_EQ(f->mappedSize, 508u);
  EXPECT_EQ(f->size, 508u);
  fileClose(f, 20);  // keep only 20 bytes
  EXPECT_EQ(read("out.bin"), "01XY456789abcdefghij");
}

TEST_F(MappedFileTest, CreateWithoutInitialMappingAndReuseOfAnOpenRecord) {
  MappedFile rec{};
  ASSERT_EQ(fileCreateMapped(&rec, path("a.bin").c_str(), 0, 0), &rec);
  EXPECT_EQ(rec.view, nullptr);
  ASSERT_EQ(fileWriteAt(&rec, -1, "hello", 5), 0);
  EXPECT_EQ(rec.mappedSize, 5u);
  // Opening into a record that is still open closes it first.
  write("b.txt", "bee");
  ASSERT_EQ(fileOpenMapped(&rec, path("b.txt").c_str()), &rec);
  EXPECT_EQ(fileOpenCount(), 1);
  EXPECT_EQ(read("a.bin"), "hello");
  fileClose(&rec);
  // The same with a record the open function allocated: reused, still its own.
  MappedFile* own = fileOpenMapped(nullptr, path("a.bin").c_str());
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(fileOpenMapped(own, path("b.txt").c_str()), own);
  EXPECT_TRUE(own->flags & fileFLAG_OWN_RECORD);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(own->view), own->size), "bee");
  EXPECT_EQ(fileOpenCount(), 1);
  fileClose(own);
  // Creating truncates an existing file.
  MappedFile* f = fileCreateMapped(nullptr, path("b.txt").c_str(), 64, 64);
  ASSERT_NE(f, nullptr);
  fileClose(f);
  EXPECT_EQ(read("b.txt"), "");
}

TEST_F(MappedFileTest, FailedGrowthReturnsACodeAndKeepsTheOldMapping) {
  MappedFile* f = fileCreateMapped(nullptr, path("g.bin").c_str(), 8, 8);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(fileWriteAt(f, -1, "12345678", 8), 0);

  plat::test_fail_mapping_growth(1, plat::FileError::no_space);
  EXPECT_EQ(fileWriteAt(f, -1, "abc", 3), -25);
  EXPECT_EQ(baseLastReport(), -25);
  EXPECT_EQ(f->mappedSize, 8u);
  EXPECT_EQ(f->size, 8u);
  EXPECT_EQ(std::memcmp(f->view, "12345678", 8), 0);

  // A growth step too large to map fails for real, with -2, the file unchanged.
  f->growStep = size_t{1} << 62;
  baseLastReport() = 0;
  EXPECT_EQ(fileWriteAt(f, -1, "abc", 3), -2);
  EXPECT_EQ(baseLastReport(), -2);
  EXPECT_EQ(plat::file_size(path("g.bin")), 8);
  f->growStep = 8;

  // Offsets that cannot be: refused before anything is touched.
  EXPECT_EQ(fileWriteAt(f, -5, "abc", 3), -39);
  EXPECT_EQ(fileWriteAt(f, INT64_MAX, "abc", SIZE_MAX - 4), -2);

  // The mapping still works.
  ASSERT_EQ(fileWriteAt(f, -1, "abc", 3), 0);
  fileClose(f);
  EXPECT_EQ(read("g.bin"), "12345678abc");
}

TEST_F(MappedFileTest, StructuredFileWritesItsHeaderAtClose) {
  MappedFile* f = fileCreateMapped(nullptr, path("s.bin").c_str(), 128, 64);
  ASSERT_NE(f, nullptr);
  f->flags |= fileFLAG_STRUCTURED;
  for (size_t i = 0; i < fileHEADER_SIZE; ++i) f->header[i] = static_cast<uint8_t>(0x40 + i);
  f->header[20] = 0x10;
  ASSERT_EQ(fileWriteAt(f, 64, "tail", 4), 0);
  fileClose(f);
  std::string data = read("s.bin");
  ASSERT_EQ(data.size(), 68u);
  EXPECT_EQ(static_cast<uint8_t>(data[0]), 0x40);
  EXPECT_EQ(static_cast<uint8_t>(data[20]), 0x11);  // closed-cleanly bit
  EXPECT_EQ(static_cast<uint8_t>(data[63]), 0x40 + 63);
  EXPECT_EQ(data.substr(64), "tail");
}

TEST_F(MappedFileTest, FilesStillOpenAtExitAreClosedAndCutToSize) {
  std::string name = path("exit.bin");
  EXPECT_EXIT(
      {
        MappedFile* f = fileCreateMapped(nullptr, name.c_str(), 4096, 4096);
        if (!f || fileWriteAt(f, -1, "left open", 9) != 0) std::_Exit(3);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read("exit.bin"), "left open");
}
