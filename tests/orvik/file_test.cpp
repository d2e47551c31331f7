// Files: open modes, text mode (CR LF, Ctrl-Z), seeking, failures and path
// resolution with backslashes and case-insensitive names.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "io_test_support.h"
#include "orvik/exception.h"
#include "orvik/file.h"
#include "orvik/log.h"

namespace {

using iotest::read_file;
using iotest::TempDir;
using iotest::write_file;
namespace m = orvik::mode;

// Reads through a 64-byte buffer in requests of `piece` bytes until read returns zero or less,
// appending exactly the count returned; piece must stay at or below 64. With "abc" and piece 2 the
// reads give "ab", then "c", then 0.
std::string read_all(orvik::AbstractFile& f, int piece) {
  std::string out;
  char buf[64];
  for (int n; (n = f.read(buf, piece)) > 0;) out.append(buf, static_cast<size_t>(n));
  return out;
}

// Each case rewrites "hello" before opening, so the expected contents show whether a mode empties
// the file, overwrites from the start or adds at the end; writing "XY" at the start without
// truncation leaves "XYllo".
TEST(File, OpenModesOnAnExistingFile) {
  struct Case {
    int mode;
    std::string write;
    std::string expect;
  };
  const Case cases[] = {
      {m::output | m::truncate, "", ""},                         // 48 empties the file
      {m::output | m::truncate | m::binary, "XY", "XY"},
      {m::output | m::binary, "XY", "XYllo"},                    // 16 keeps it, writes at the start
      {m::output | m::append | m::binary, "XY", "helloXY"},      // 17 writes at the end
      {m::input | m::output | m::binary, "XY", "XYllo"},         // 24
      {m::input | m::output | m::truncate | m::binary, "XY", "XY"},  // 56
      {m::output | m::at_end | m::binary, "XY", "helloXY"},      // at end: start at the end
  };
  TempDir dir;
  for (const Case& c : cases) {
    // Labels any failure of this iteration with the numeric mode.
    SCOPED_TRACE(c.mode);
    std::string path = dir / "f.bin";
    write_file(path, "hello");
    orvik::File f;
    ASSERT_TRUE(f.open(path, c.mode));
    // flags holds the mode exactly as it was passed to open, and close sets it back to 0.
    EXPECT_EQ(f.flags, c.mode);
    EXPECT_EQ(f.write(c.write.data(), static_cast<int>(c.write.size())), static_cast<int>(c.write.size()));
    EXPECT_TRUE(f.close());
    EXPECT_EQ(f.flags, 0);
    // The file is read only after close, so everything written has reached the disk.
    EXPECT_EQ(read_file(path), c.expect);
  }
}

// Both seeks report the requested position, yet each write still lands at the end. The file
// therefore grows from "0123" to "0123AB" instead of having bytes 0 and 1 overwritten.
TEST(File, AppendModeWritesEveryPieceAtTheEnd) {
  TempDir dir;
  std::string path = dir / "a.bin";
  write_file(path, "0123");
  orvik::File f;
  ASSERT_TRUE(f.open(path, m::output | m::append | m::binary));
  EXPECT_EQ(f.seek(0, orvik::seek_dir::begin), 0);
  f.write("A", 1);
  EXPECT_EQ(f.seek(1, orvik::seek_dir::begin), 1);
  f.write("B", 1);
  f.close();
  EXPECT_EQ(read_file(path), "0123AB");
}

TEST(File, ModesAndMissingFiles) {
  TempDir dir;
  std::string missing = dir / "missing.bin";
  orvik::File f;
  // A refused open leaves f unopened, so the same object can be reused for every later attempt
  // here.
  EXPECT_FALSE(f.open(missing, m::input));
  EXPECT_FALSE(f.open(missing, m::input | m::output));  // 24 opens existing files only
  // Neither refused open may create the file as a side effect.
  EXPECT_FALSE(std::filesystem::exists(missing));
  // Modes outside the table are refused, the file is not created.
  for (int bad : {0, m::append, m::input | m::append, m::truncate, m::input | m::truncate}) {
    // Streaming `bad` names the refused mode in a failure message.
    EXPECT_FALSE(f.open(missing, bad)) << bad;
    EXPECT_FALSE(std::filesystem::exists(missing)) << bad;
  }
  // 16 and 56 create a missing file.
  ASSERT_TRUE(f.open(missing, m::output));
  f.close();
  // Output alone created the missing file.
  EXPECT_TRUE(std::filesystem::exists(missing));
  std::string other = dir / "other.bin";
  ASSERT_TRUE(f.open(other, m::input | m::output | m::truncate));
  EXPECT_FALSE(f.open(other, m::input));  // already open
  f.close();
  EXPECT_FALSE(f.close());  // not open
}

TEST(File, FailedOpenForReadingLogsAWarningWithTheSystemText) {
  TempDir dir;
  orvik::LogTestPaths paths;
  paths.base = dir / "test";
  paths.exe_dir = dir.path().string();
  paths.temp_dir = dir.path().string();
  paths.current_dir = dir.path().string();
  orvik::log_reset_for_tests(&paths);

  std::string missing = dir / "nothere.txt";
  orvik::File f;
  EXPECT_FALSE(f.open(missing, m::input));
  ASSERT_NE(f.error_info(), nullptr);
  std::string text = f.error_info()->text();
  // The text comes from the system's description of the open failure, here a missing file.
  EXPECT_NE(text.find("No such file"), std::string::npos) << text;

  orvik::log_reset_for_tests(nullptr);  // closes (and so writes) the log
  std::string log = read_file(dir / "test.log");
  // The warning has the io channel prefix, the quoted path and the same text error_info returned,
  // so the log and error_info agree.
  EXPECT_NE(log.find("[orvik.io] warning: '" + missing + "' open failed: " + text), std::string::npos) << log;
}

// errno is set to ENOENT beforehand to show that error_info does not read a stale errno. It must
// stay null on a fresh object, after a successful open, after reading to the end and after attach.
TEST(File, ErrorInfoDescribesOnlyAFailedCallOfTheOpenFile) {
  TempDir dir;
  write_file(dir / "there.txt", "abc");
  orvik::File f;
  errno = ENOENT;  // left behind by some earlier call
  EXPECT_EQ(f.error_info(), nullptr);
  ASSERT_TRUE(f.open(dir / "there.txt", m::input | m::binary));
  EXPECT_EQ(f.error_info(), nullptr);
  // Reads "ab", then "c", then 0.
  EXPECT_EQ(read_all(f, 2), "abc");  // the end of the file is no failure
  EXPECT_EQ(f.error_info(), nullptr);
  f.close();

  // A failed open is described until the next successful one.
  EXPECT_FALSE(f.open(dir / "nothere.txt", m::input));
  ASSERT_NE(f.error_info(), nullptr);
  EXPECT_NE(f.error_info()->text().find("No such file"), std::string::npos);
  ASSERT_TRUE(f.open(dir / "there.txt", m::input | m::binary));
  EXPECT_EQ(f.error_info(), nullptr);
  f.close();

  orvik::File g;
  std::FILE* handle = std::fopen((dir / "there.txt").c_str(), "rb");
  ASSERT_NE(handle, nullptr);
  errno = ENOENT;
  // attach succeeds even with ENOENT left in errno, and must not report it.
  ASSERT_TRUE(g.attach(handle, m::input | m::binary));
  EXPECT_EQ(g.error_info(), nullptr);
  g.close();
  // The handle stays open after g.close, so the test closes it itself.
  std::fclose(handle);
}

// Without m::binary, only a CR directly followed by LF becomes LF, and a lone CR is kept. Byte
// 0x1a ends the text. Trace of "a\r\r\nb\r": the first CR is followed by a CR and is kept, the CR
// LF becomes LF, and the final CR has no next byte and is kept, giving "a\r\nb\r".
TEST(File, TextModeReadsConvertCrLf) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"a\r\nb", "a\nb"},
      {"a\rb", "a\rb"},
      {"a\r\r\nb\r", "a\r\nb\r"},
      {"\r\n\r\n", "\n\n"},
      {"ab\x1a" "cd", "ab"},
      {"\r\n\x1a\r\n", "\n"},
  };
  TempDir dir;
  std::string path = dir / "t.txt";
  for (const Case& c : cases) {
    write_file(path, c.bytes);
    // Every piece size gives the same text: a CR at the end of a piece looks
    // at the next byte of the file.
    for (int piece = 1; piece <= 6; ++piece) {
      SCOPED_TRACE(::testing::Message() << c.text << " piece " << piece);
      orvik::File f;
      ASSERT_TRUE(f.open(path, m::input));
      EXPECT_EQ(read_all(f, piece), c.text);
    }
  }
}

// A CR that ends a read is returned as is after the next byte ('b') has been looked at. The
// position is still 2, so that byte is not used up and the next read returns only 'b'.
TEST(File, TextModeCrAtTheEndOfAReadLeavesTheNextByteForTheNextRead) {
  TempDir dir;
  std::string path = dir / "t.txt";
  write_file(path, "a\rb");
  orvik::File f;
  ASSERT_TRUE(f.open(path, m::input));
  char buf[4] = {};
  EXPECT_EQ(f.read(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "a\r");
  EXPECT_EQ(f.seek(0, orvik::seek_dir::current), 2);
  EXPECT_EQ(f.read(buf, 2), 1);
  EXPECT_EQ(buf[0], 'b');
}

TEST(File, CtrlZEndsTheTextForEveryLaterRead) {
  TempDir dir;
  std::string path = dir / "z.txt";
  write_file(path, "ab\x1a" "cd");
  orvik::File f;
  ASSERT_TRUE(f.open(path, m::input));
  char buf[8];
  // Two bytes "ab" come back, then 0 on every later read, although "cd" follows in the file.
  EXPECT_EQ(f.read(buf, 8), 2);
  EXPECT_EQ(f.read(buf, 8), 0);
  EXPECT_EQ(f.read(buf, 8), 0);
  // Binary mode reads everything.
  orvik::File b;
  ASSERT_TRUE(b.open(path, m::input | m::binary));
  // All 5 bytes, 0x1a included.
  EXPECT_EQ(b.read(buf, 8), 5);
}

TEST(File, WriteTextWritesLfAsCrLf) {
  TempDir dir;
  std::string path = dir / "w.txt";
  // The text holds 66 characters, 24 of them LF: 3 in "a\nb\n\n", 1 after the x's and 20 at the
  // end.
  std::string text = "a\nb\n\n" + std::string(40, 'x') + "\n" + std::string(20, '\n');
  orvik::File f;
  ASSERT_TRUE(f.open(path, m::output | m::truncate));
  // write_text returns the count of source characters taken, 66, not the 90 bytes that reach the
  // file.
  EXPECT_EQ(f.write_text(text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
  // text_size counts the bytes the range takes in the file, one extra for each LF in text mode: 66
  // + 24 = 90.
  EXPECT_EQ(f.text_size(text.data(), text.data() + text.size()), static_cast<int>(text.size()) + 24);
  f.close();
  std::string expect;
  for (char c : text) {
    if (c == '\n') expect += '\r';
    expect += c;
  }
  EXPECT_EQ(read_file(path), expect);

  orvik::File bin;
  ASSERT_TRUE(bin.open(path, m::output | m::truncate | m::binary));
  EXPECT_EQ(bin.write_text("a\nb", 3), 3);
  // In binary mode text_size is the plain length, 3 here, even though the range holds an LF.
  EXPECT_EQ(bin.text_size(text.data(), text.data() + 3), 3);
  bin.close();
  EXPECT_EQ(read_file(path), "a\nb");
}

// seek returns the new position, or -1 when it refuses, and a refusal keeps the old position. With
// size 10, end -11 would be -1 and is refused, end -10 gives 0, and end -2 gives 8, so the next
// read yields '8'.
TEST(File, SeekDirectionsAndRefusals) {
  TempDir dir;
  std::string path = dir / "s.bin";
  write_file(path, "0123456789");
  orvik::File f;
  ASSERT_TRUE(f.open(path, m::input | m::binary));
  EXPECT_EQ(f.size(), 10);
  EXPECT_EQ(f.seek(3, orvik::seek_dir::begin), 3);
  EXPECT_EQ(f.seek(-1, orvik::seek_dir::begin), -1);  // refused, position kept
  EXPECT_EQ(f.seek(0, orvik::seek_dir::current), 3);
  EXPECT_EQ(f.seek(2, orvik::seek_dir::current), 5);
  EXPECT_EQ(f.seek(-11, orvik::seek_dir::end), -1);   // before the start
  EXPECT_EQ(f.seek(0, orvik::seek_dir::current), 5);
  EXPECT_EQ(f.seek(-10, orvik::seek_dir::end), 0);
  EXPECT_EQ(f.seek(-2, orvik::seek_dir::end), 8);
  // 3 is none of begin, current or end.
  EXPECT_EQ(f.seek(0, 3), -1);                         // no such direction
  char c;
  EXPECT_EQ(f.read(&c, 1), 1);
  EXPECT_EQ(c, '8');
}

// On one read-write stream the calls switch from write to seek to read to write. After "cd" is
// read the position is 4, so "XY" replaces "ef" and the file ends as "abcdXY".
TEST(File, ReadingAfterWritingOnOneFile) {
  TempDir dir;
  std::string path = dir / "rw.bin";
  orvik::File f;
  ASSERT_TRUE(f.open(path, m::input | m::output | m::truncate | m::binary));
  EXPECT_EQ(f.write("abcdef", 6), 6);
  EXPECT_EQ(f.seek(2, orvik::seek_dir::begin), 2);
  char buf[4] = {};
  EXPECT_EQ(f.read(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "cd");
  EXPECT_EQ(f.write("XY", 2), 2);
  EXPECT_TRUE(f.flush());
  f.close();
  EXPECT_EQ(read_file(path), "abcdXY");
  EXPECT_FALSE(f.flush());  // not open
}

// attach refuses a null stream and a second attach. close ends File's use of the stream without
// closing it.
TEST(File, AttachDoesNotOwnTheStream) {
  TempDir dir;
  std::string path = dir / "att.bin";
  write_file(path, "xyz");
  std::FILE* raw = std::fopen(path.c_str(), "rb");
  ASSERT_NE(raw, nullptr);
  orvik::File f;
  EXPECT_FALSE(f.attach(nullptr, m::input));
  ASSERT_TRUE(f.attach(raw, m::input | m::binary));
  EXPECT_FALSE(f.attach(raw, m::input));  // already open
  char c;
  EXPECT_EQ(f.read(&c, 1), 1);
  EXPECT_TRUE(f.close());
  // File's one-byte read took 'x' from the shared handle, so the handle continues at 'y'.
  EXPECT_EQ(std::fgetc(raw), 'y');  // still open
  std::fclose(raw);
}

// The file exists as Data/Sub/File.TXT. It is opened with backslash separators after a '/' base
// and with every component in a different case.
TEST(File, PathsWithBackslashesAndOtherCase) {
  TempDir dir;
  write_file(dir / "Data/Sub/File.TXT", "found");
  std::string base = dir.path().string();
  orvik::File f;
  ASSERT_TRUE(f.open(base + "\\data\\SUB\\file.txt", m::input | m::binary));
  char buf[8];
  EXPECT_EQ(f.read(buf, 8), 5);
  f.close();
  // A new file is created in the existing folder of another case.
  ASSERT_TRUE(f.open(base + "/DATA/sub/new.txt", m::output | m::binary));
  f.write("n", 1);
  f.close();
  // The new file lands inside the existing Data/Sub rather than in a new DATA/sub folder.
  EXPECT_EQ(read_file(dir / "Data/Sub/new.txt"), "n");
}

}  // namespace
