// Streams: state bits against exception masks, exact, partial and guarded
// reads, tell and seek, opening files, writing, the file stream buffer's
// modes and the memory buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <istream>
#include <ostream>
#include <string>

#include "io_test_support.h"
#include "orvik/exception.h"
#include "orvik/file.h"
#include "orvik/stream.h"
#include "orvik/stream_buf.h"

namespace {

using iotest::read_file;
using iotest::TempDir;
using iotest::write_file;
using orvik::io::Stream;
namespace m = orvik::mode;

constexpr int kBad = Stream::badbit, kEof = Stream::eofbit, kFail = Stream::failbit;

// A short read against every mask: the state is the same, and it throws
// exactly when the mask shares a bit with it.
TEST(Stream, ShortReadStateAgainstExceptionMasks) {
  TempDir dir;
  std::string path = dir / "four.bin";
  write_file(path, "abcd");
  struct Case {
    int mask;
    bool throws;
  };
  const Case cases[] = {{0, false}, {kBad, false}, {kEof, true}, {kFail, true}, {kBad | kFail, true}, {7, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    orvik::io::IArcStream s(path, orvik::io::open_raw, c.mask);
    char buf[10];
    bool threw = false;
    try {
      EXPECT_EQ(s.read(buf, 10), 4);
    } catch (const orvik::io::Failure& f) {
      threw = true;
      EXPECT_STREQ(f.what(), ("i/o error ('" + path + "')").c_str());
    }
    EXPECT_EQ(threw, c.throws);
    EXPECT_EQ(s.rdstate(), kEof | kFail);
    EXPECT_EQ(std::memcmp(buf, "abcd", 4), 0);
  }
}

TEST(Stream, ReadSomeAndReadGuarded) {
  TempDir dir;
  std::string path = dir / "six.bin";
  write_file(path, "abcdef");
  orvik::io::IArcStream s(path, orvik::io::open_raw, 0);
  char buf[10];
  EXPECT_EQ(s.read(buf, 2), 2);
  EXPECT_TRUE(s.good());
  EXPECT_EQ(s.read_some(buf, 10), 4);  // 4 before the end: end of input only
  EXPECT_EQ(s.rdstate(), kEof);
  EXPECT_EQ(s.read_guarded(buf, 10), 0);  // not good: fail, nothing read
  EXPECT_EQ(s.rdstate(), kEof | kFail);
  s.clear();
  EXPECT_EQ(s.read_some(buf, 10), 0);  // at the end: end of input and fail
  EXPECT_EQ(s.rdstate(), kEof | kFail);

  orvik::io::IArcStream t(path, orvik::io::open_raw);
  t.clear(kEof);
  EXPECT_THROW(t.read_guarded(buf, 1), orvik::io::Failure);
  EXPECT_EQ(t.rdstate(), kEof | kFail);
}

TEST(Stream, StreamWithoutBufferIsBad) {
  orvik::io::IArcStream s;  // nothing opened
  EXPECT_EQ(s.rdstate(), kBad);
  s.exceptions(0);
  char c;
  EXPECT_EQ(s.read(&c, 1), 0);
  EXPECT_EQ(s.rdstate(), kBad | kEof | kFail);
  EXPECT_EQ(s.tell(), -1);
  EXPECT_EQ(s.seek(0), -1);
  s.clear();
  EXPECT_EQ(s.rdstate(), kBad);  // bad stays without a buffer
  EXPECT_THROW(s.exceptions(kBad), orvik::io::Failure);
}

TEST(Stream, OpeningMissingFiles) {
  TempDir dir;
  std::string missing = dir / "missing.bin";
  // Mask 0: the fail bit, no exception.
  orvik::io::IArcStream a(missing, orvik::io::open_raw, 0);
  EXPECT_EQ(a.rdstate(), kFail);
  EXPECT_FALSE(a.is_open());
  orvik::io::IFStream f(missing, orvik::io::open_raw, 0);
  EXPECT_EQ(f.rdstate(), kFail);

  // Default mask: a failure with the system's text and the path.
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind);
    try {
      if (kind == 0)
        orvik::io::IArcStream s(missing, orvik::io::open_raw);
      else
        orvik::io::IFStream s(missing, orvik::io::open_raw);
      ADD_FAILURE() << "no exception";
    } catch (const orvik::io::Failure& e) {
      std::string what = e.what();
      EXPECT_NE(what.find("No such file"), std::string::npos) << what;
      EXPECT_NE(what.find("('" + missing + "')"), std::string::npos) << what;
    }
  }
}

TEST(Stream, RawOpenReadsFromTheFirstByteAndReopens) {
  TempDir dir;
  write_file(dir / "a.bin", "rw1 is not a header here");
  write_file(dir / "b.bin", "second");
  orvik::io::IFStream s;
  s.set_raw(true);
  s.open(dir / "a.bin", 0, Stream::default_mask);
  char buf[6] = {};
  EXPECT_EQ(s.read(buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "rw1");
  EXPECT_EQ(s.tell(), 3);
  s.open(dir / "b.bin", 0, Stream::default_mask);
  EXPECT_TRUE(s.good());
  EXPECT_EQ(s.read(buf, 6), 6);
  EXPECT_EQ(std::string(buf, 6), "second");
}

TEST(Stream, LaterFailuresOfAFileStreamCarryNoName) {
  TempDir dir;
  write_file(dir / "x.bin", "x");
  orvik::io::IFStream s(dir / "x.bin", orvik::io::open_raw);
  char buf[4];
  try {
    s.read(buf, 4);
    ADD_FAILURE() << "no exception";
  } catch (const orvik::io::Failure& e) {
    EXPECT_STREQ(e.what(), "i/o error");
  }
}

TEST(Stream, TellAndSeek) {
  TempDir dir;
  std::string path = dir / "s.bin";
  write_file(path, iotest::pattern(10000));
  const std::string data = iotest::pattern(10000);
  orvik::io::IArcStream s(path, orvik::io::open_raw, 0);
  EXPECT_EQ(s.tell(), 0);
  EXPECT_EQ(s.seek(-1), -1);  // refused without touching the buffer
  EXPECT_TRUE(s.good());
  char c;
  for (int pos : {5000, 10, 9999, 4096, 4095, 0}) {
    EXPECT_EQ(s.seek(pos), pos);
    EXPECT_EQ(s.read(&c, 1), 1);
    EXPECT_EQ(c, data[static_cast<size_t>(pos)]) << pos;
    EXPECT_EQ(s.tell(), pos + 1);
  }
  s.seek(9999);
  s.read(&c, 1);
  s.read(&c, 1);  // past the end: fail
  EXPECT_EQ(s.tell(), -1);
  EXPECT_EQ(s.seek(0), -1);
  s.clear();
  EXPECT_EQ(s.seek(0), 0);
}

TEST(Stream, WritingThroughOStream) {
  orvik::io::MemBuf mem;
  orvik::io::OStream out(&mem);
  out.write_int32(0x04030201);
  out.write_int32(-2);
  out.write("xyz", 3);
  EXPECT_TRUE(out.good());
  ASSERT_EQ(mem.written(), 11u);
  EXPECT_EQ(std::string(mem.data(), 11), std::string("\x01\x02\x03\x04\xfe\xff\xff\xffxyz", 11));

  // An input stream can be written into as well (the registry does).
  orvik::io::IStream in;
  in.init(&mem);
  orvik::io::OStream::write_int32(in, 7);
  EXPECT_EQ(mem.written(), 15u);
  EXPECT_EQ(in.read_int32(), 0x04030201);

  // Nothing is written unless the stream is good.
  out.exceptions(0);
  out.clear(kEof);
  out.write("q", 1);
  EXPECT_EQ(mem.written(), 15u);

  // Without a buffer the stream is bad, which the default mask throws.
  orvik::io::OStream none;
  EXPECT_EQ(none.rdstate(), kBad);
  EXPECT_THROW(none.clear(0), orvik::io::Failure);
  EXPECT_EQ(none.rdstate(), kBad);
}

TEST(Stream, FailuresOfAMemoryStreamNameTheBufferClass) {
  orvik::io::MemBuf mem;
  orvik::io::IStream in;
  in.init(&mem);
  char c;
  try {
    in.read(&c, 1);
    ADD_FAILURE() << "no exception";
  } catch (const orvik::io::Failure& e) {
    EXPECT_STREQ(e.what(), "i/o error ('orvik::io::MemBuf')");
  }
}

TEST(Stream, FullFileBufferRejectsWritesOnReadOnlyFile) {
  TempDir dir;
  write_file(dir / "r.bin", "r");
  orvik::io::FileBuf buf(dir / "r.bin", m::input | m::binary);
  orvik::io::OStream out(&buf);
  out.exceptions(0);
  out.write("abc", 3);
  EXPECT_EQ(out.rdstate(), kEof | kFail);
  EXPECT_EQ(read_file(dir / "r.bin"), "r");
}

TEST(FileBuf, TextModeThroughStandardStreams) {
  TempDir dir;
  std::string path = dir / "t.txt";
  {
    orvik::io::FileBuf buf(path, m::output | m::truncate);
    std::ostream os(&buf);
    os << "line one\nline two\n";
    os.flush();
    EXPECT_TRUE(os.good());
  }
  EXPECT_EQ(read_file(path), "line one\r\nline two\r\n");
  orvik::io::FileBuf buf(path, m::input);
  std::istream is(&buf);
  std::string a, b;
  std::getline(is, a);
  // Positions while reading text count the file's bytes (CR LF is two).
  EXPECT_EQ(static_cast<long long>(is.tellg()), 10);
  std::getline(is, b);
  EXPECT_EQ(a, "line one");
  EXPECT_EQ(b, "line two");
  is.seekg(10);
  std::getline(is, b);
  EXPECT_EQ(b, "line two");
}

TEST(FileBuf, SwitchingBetweenReadingAndWriting) {
  TempDir dir;
  std::string path = dir / "rw.bin";
  write_file(path, "0123456789");
  {
    orvik::io::FileBuf buf(path, m::input | m::output | m::binary);
    EXPECT_EQ(buf.sbumpc(), '0');
    EXPECT_EQ(buf.sbumpc(), '1');
    EXPECT_EQ(buf.sputc('X'), 'X');  // buffered input dropped, writes at 2
    EXPECT_EQ(buf.pubseekoff(0, std::ios_base::cur), 3);
    EXPECT_EQ(buf.sbumpc(), '3');     // pending output written first
    EXPECT_EQ(buf.sungetc(), '3');    // putback
    EXPECT_EQ(buf.sbumpc(), '3');
  }
  EXPECT_EQ(read_file(path), "01X3456789");
}

TEST(FileBuf, SetBufOnlyBeforeUseAndUnbufferedReading) {
  TempDir dir;
  std::string path = dir / "u.bin";
  write_file(path, "abc");
  orvik::io::FileBuf buf(path, m::input | m::binary);
  buf.pubsetbuf(nullptr, 0);  // one character at a time
  EXPECT_EQ(buf.sbumpc(), 'a');
  EXPECT_EQ(buf.sungetc(), 'a');
  EXPECT_EQ(buf.sbumpc(), 'a');
  EXPECT_EQ(buf.sbumpc(), 'b');
  EXPECT_EQ(buf.in_avail(), 1);
  char arr[16];
  buf.pubsetbuf(arr, sizeof arr);  // too late: no change
  EXPECT_EQ(buf.sbumpc(), 'c');
  EXPECT_EQ(buf.sbumpc(), std::char_traits<char>::eof());
}

TEST(MemBuf, GrowsKeepingTheBytesWritten) {
  orvik::io::MemBuf mem;
  char* block = static_cast<char*>(std::malloc(8));
  std::memcpy(block, "abcdefgh", 8);
  mem.attach(block, 5, 8);
  // The capacity is readable; the write position is at the length.
  EXPECT_EQ(mem.sgetc(), 'a');
  std::string more(5000, 'z');
  EXPECT_EQ(mem.sputn(more.data(), 5000), 5000);
  EXPECT_GE(mem.written(), 5005u);
  EXPECT_EQ(std::string(mem.data(), 5), "abcde");
  EXPECT_EQ(mem.data()[5], 'z');
  EXPECT_EQ(mem.data()[5004], 'z');
  // Reading runs on into what was written.
  char buf[5010];
  EXPECT_EQ(mem.sgetn(buf, sizeof buf), 5005);
  EXPECT_EQ(buf[5004], 'z');
}

TEST(MemBuf, FirstWriteAllocatesAPageAndSeeksStayInside) {
  orvik::io::MemBuf mem;
  EXPECT_EQ(mem.sgetc(), std::char_traits<char>::eof());
  EXPECT_EQ(mem.sputc('q'), 'q');
  EXPECT_EQ(mem.pubseekoff(0, std::ios_base::end, std::ios_base::out), 4096);  // end of the write range
  EXPECT_EQ(mem.pubseekpos(1, std::ios_base::out), 1);
  EXPECT_EQ(mem.sputc('r'), 'r');
  EXPECT_EQ(mem.pubseekpos(0, std::ios_base::in), 0);
  EXPECT_EQ(mem.sbumpc(), 'q');
  EXPECT_EQ(mem.sbumpc(), 'r');
  EXPECT_EQ(mem.pubseekoff(-1, std::ios_base::cur, std::ios_base::in), 1);
  EXPECT_EQ(mem.pubseekpos(-1, std::ios_base::in), -1);
  EXPECT_EQ(mem.pubseekpos(3, std::ios_base::in), -1);  // past the data: refused
  EXPECT_EQ(mem.pubseekoff(0, std::ios_base::cur, std::ios_base::openmode()), -1);
}

}  // namespace
