// Stream headers: native, rw1/rw2 (plain and zlib-packed bodies, packed here
// with zlib's compress) and legacy streams; refused and hostile headers.
#include "orvik/stream_header.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <streambuf>

#include "mem_stream_support.h"
#include "orvik/exception.h"
#include "orvik/registry.h"

using namespace orvik::io;
using memtest::le32;
using memtest::MemIn;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// zpack sizes the output with compressBound, packs the body with zlib's compress, then trims the
// output to the size compress reports. A packing error is reported as a test failure.
std::string zpack(const std::string& body) {
  uLongf size = compressBound(static_cast<uLong>(body.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(body.data()),
                     static_cast<uLong>(body.size())),
            Z_OK);
  out.resize(size);
  return out;
}

// The header is 24 bytes: the 3-byte tag, a zero byte, then five little-endian words (flags,
// packer, a word the tests never vary, packed size, unpacked size).
std::string g1rw_header(const char* tag, std::uint32_t flags, std::uint32_t packer, std::uint32_t packed,
                        std::uint32_t unpacked) {
  return std::string(tag, 3) + '\0' + le32(flags) + le32(packer) + le32(0xDEADBEEF) + le32(packed) +
         le32(unpacked);
}

// 1000 bytes that pack well (the packed body is a few dozen bytes).
std::string body1000() {
  std::string s;
  // The seven repeating "cell N;" pieces make the text compress well; the result is cut to exactly
  // 1000 bytes.
  for (int i = 0; s.size() < 1000; ++i) s += "cell " + std::to_string(i % 7) + ";";
  s.resize(1000);
  return s;
}

// An input buffer that cannot seek (as archive members going backwards).
struct NoSeekBuf : std::streambuf {
  // Only the get area is set and no seek member is overridden, so std::streambuf's defaults make
  // every seek fail.
  explicit NoSeekBuf(std::string d) : data(std::move(d)) { setg(data.data(), data.data(), data.data() + data.size()); }
  std::string data;
};

class StreamHeaderTest : public memtest::LogCapture {};

// For both tags, the packed body is unpacked into memory. buffer switches to the unpacked copy,
// packed_source keeps the original, and reading stops at exactly 1000 bytes even though trailing
// bytes follow the packed data.
TEST_F(StreamHeaderTest, PackedBodyIsReadFromMemoryExactly) {
  const std::string body = body1000();
  const std::string packed = zpack(body);
  ASSERT_LT(packed.size(), 200u);
  for (const char* tag : {"rw1", "rw2"}) {
    SCOPED_TRACE(tag);
    MemIn s(g1rw_header(tag, g1rw_packed, g1rw_packer_zlib, packed.size(), 1000) + packed + "trailing bytes");
    s.in.read_header();
    ASSERT_TRUE(s.in.good());
    if (tag[2] == '1')
      EXPECT_NE(dynamic_cast<G1RwRegistry1*>(s.in.registry), nullptr);
    else
      EXPECT_NE(dynamic_cast<G1RwRegistry2*>(s.in.registry), nullptr);
    EXPECT_EQ(s.in.registry, s.in.stream_registry);
    ASSERT_NE(s.in.unpacked, nullptr);
    EXPECT_EQ(s.in.buffer, s.in.unpacked);
    EXPECT_EQ(s.in.packed_source, &s.buf);
    EXPECT_EQ(s.in.error_source, nullptr);
    // Bit 2 of stream_flags stays clear for g1rw streams; the native header sets it.
    EXPECT_EQ(s.in.stream_flags & 2, 0);
    std::string got(1000, '\0');
    EXPECT_EQ(s.in.read(got.data(), 1000), 1000);
    EXPECT_EQ(got, body);
    char c;
    // Mask 0 lets the read at the end set eof without throwing.
    s.in.exceptions(0);
    EXPECT_EQ(s.in.read_some(&c, 1), 0);
    EXPECT_TRUE(s.in.eof());
  }
}

// The header claims 1500 unpacked bytes, but the stream carries only the 1000 the body really
// unpacks to.
TEST_F(StreamHeaderTest, UnpackedSizeAboveTheRealOneTakesTheRealLength) {
  const std::string body = body1000();
  const std::string packed = zpack(body);
  MemIn s(g1rw_header("rw1", g1rw_packed, g1rw_packer_zlib, packed.size(), 1500) + packed);
  s.in.read_header();
  ASSERT_TRUE(s.in.good());
  EXPECT_EQ(s.rest(), body);
}

TEST_F(StreamHeaderTest, PlainG1rwBodyFollowsTheHeader) {
  // Flags 0 means no packing: the body is read in place right after the 24-byte header, and no
  // unpacked buffer is made.
  MemIn s(g1rw_header("rw2", 0, g1rw_packer_zlib, 0, 0) + "body");
  s.in.read_header();
  ASSERT_TRUE(s.in.good());
  EXPECT_NE(dynamic_cast<G1RwRegistry2*>(s.in.registry), nullptr);
  EXPECT_EQ(s.in.unpacked, nullptr);
  EXPECT_EQ(s.in.body_offset, 24);
  EXPECT_EQ(s.rest(), "body");
}

// Refused headers: the code's text in the log (mask 0, fail bit) and in the
// failure (default mask).
struct Refused {
  const char* what;
  std::string bytes;
  std::string text;
};

// Each case runs twice. Under mask 0 it must set the fail bit, leave buffer on the source with no
// unpacked copy, and log the text. Under the default mask it must throw a Failure carrying that
// text.
TEST_F(StreamHeaderTest, RefusedAndHostileHeadersFailTheStream) {
  const std::string body = body1000();
  const std::string packed = zpack(body);
  // Flipping two bytes in the middle of the packed data makes zlib reject it.
  std::string corrupt = packed;
  corrupt[corrupt.size() / 2] ^= 0x55;
  corrupt[corrupt.size() / 2 + 1] ^= 0x33;
  // Flags 3 set both packed and encrypted; encryption is reported even though the body would
  // unpack.
  const std::string packed_flags_3 = g1rw_header("rw1", 3, 1, packed.size(), 1000) + packed;
  const Refused cases[] = {
      {"zembric", g1rw_header("rw1", 1, 0, packed.size(), 1000) + packed,
       "g1rw streams packed with zembric are not supported"},
      {"unknown packer", g1rw_header("rw2", 1, 7, packed.size(), 1000) + packed, "Unknown g1rw stream packer type"},
      {"encrypted", g1rw_header("rw1", 2, 1, 0, 0) + "body", "Encrypted g1rw streams are not supported"},
      {"encrypted and packed", packed_flags_3, "Encrypted g1rw streams are not supported"},
      {"corrupt body", g1rw_header("rw1", 1, 1, corrupt.size(), 1000) + corrupt,
       "z_uncompress() failed while opening g1rw stream: "},
      {"unpacked size too small", g1rw_header("rw1", 1, 1, packed.size(), 10) + packed,
       "z_uncompress() failed while opening g1rw stream: buffer error"},
      {"empty packed body", g1rw_header("rw1", 1, 1, 0, 1000), "z_uncompress() failed while opening g1rw stream: "},
      {"body shorter than its packed size", g1rw_header("rw1", 1, 1, packed.size() + 1000, 1000) + packed,
       "g1rw stream body is shorter than its packed size"},
      {"packed size beyond the cap", g1rw_header("rw1", 1, 1, 0xFFFFFFFF, 1000) + packed,
       "g1rw stream packed size is too large"},
      {"unpacked size beyond the cap", g1rw_header("rw2", 1, 1, packed.size(), 0xFFFFFFFF) + packed,
       "g1rw stream unpacked size is too large"},
      {"unpacked size beyond what the body can hold", g1rw_header("rw2", 1, 1, packed.size(), 200u << 20) + packed,
       "g1rw stream unpacked size is too large"},
      {"short header", std::string("rw1\0", 4) + le32(1) + le32(1), "reading rw1 header failed"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    {
      MemIn s(c.bytes, 0);
      s.in.read_header();
      EXPECT_TRUE(s.in.rdstate() & Stream::failbit);
      EXPECT_EQ(s.in.buffer, &s.buf);
      EXPECT_EQ(s.in.unpacked, nullptr);
      EXPECT_THAT(log_text(), HasSubstr("[orvik.io] error: " + c.text));
    }
    MemIn s(c.bytes);
    try {
      s.in.read_header();
      FAIL() << "no exception";
    } catch (const Failure& e) {
      // A short header fails in the plain read, before any code is set.
      if (c.text == "reading rw1 header failed")
        EXPECT_STREQ(e.what(), "i/o error ('orvik::io::MemBuf')");
      else
        EXPECT_THAT(e.what(), HasSubstr(c.text));
    }
  }
}

// The code's text, with its leading space, comes first, followed by the buffer's class name in
// parentheses.
TEST_F(StreamHeaderTest, CodeTextLeadsTheFailureMessage) {
  const std::string packed = zpack(body1000());
  MemIn s(g1rw_header("rw1", 1, 7, packed.size(), 1000) + packed);
  try {
    s.in.read_header();
    FAIL() << "no exception";
  } catch (const Failure& e) {
    EXPECT_STREQ(e.what(), " Unknown g1rw stream packer type ('orvik::io::MemBuf')");
  }
}

// "xyz" is read first, so the header starts at offset 3. The native header is the 17-character
// text plus a 4-byte flags word, hence body_offset 21 from the header start. From the word 0x31
// only 0x30 is kept, and 2 is added.
TEST_F(StreamHeaderTest, NativeHeaderAddsItsFlagsAndHasNoRegistry) {
  MemIn s("xyz" + std::string("orvik::io::Stream") + le32(0x31) + "body");
  char skip[3];
  ASSERT_EQ(s.in.read(skip, 3), 3);
  s.in.read_header();
  ASSERT_TRUE(s.in.good());
  EXPECT_EQ(s.in.registry, nullptr);
  EXPECT_EQ(s.in.stream_registry, nullptr);
  EXPECT_EQ(s.in.stream_flags, 2 | 0x30);  // bit 1 of the word is not taken
  EXPECT_EQ(s.in.body_offset, 21);           // relative to where the header started
  EXPECT_EQ(s.rest(), "body");
}

struct LegacyCase {
  const char* what;
  std::string bytes;
};

// Anything that is not a complete g1rw or native header falls back to a Registry1 legacy stream.
// The stream returns to where the header started, so rest() gives every byte, including empty and
// truncated inputs.
TEST_F(StreamHeaderTest, AnythingElseIsLegacyAndReadFromItsFirstByte) {
  const LegacyCase cases[] = {
      {"bitmap", std::string("BM\x36\x00\x00\x00\x00\x00", 8) + "pixels"},
      {"empty", ""},
      {"three bytes", "rw1"},
      {"tag without zero", "rw1x and more"},
      {"damaged native text", "orvik::io::Strean" + le32(0) + "body"},
      {"native text cut short", "orvik::io::Str"},
      {"native flags word cut short", "orvik::io::Stream" + std::string("ab")},
  };
  for (const LegacyCase& c : cases) {
    SCOPED_TRACE(c.what);
    MemIn s(c.bytes, 0);
    s.in.read_header();
    EXPECT_TRUE(s.in.good());
    EXPECT_NE(dynamic_cast<Registry1*>(s.in.registry), nullptr);
    EXPECT_EQ(s.in.stream_flags & 2, 0);
    EXPECT_EQ(s.rest(), c.bytes);
  }
}

TEST_F(StreamHeaderTest, LegacyStreamGoesBackToWhereTheHeaderStarted) {
  // The header starts at offset 4, so the legacy rewind goes back there, not to 0.
  MemIn s("skipBMdata");
  char skip[4];
  ASSERT_EQ(s.in.read(skip, 4), 4);
  s.in.read_header();
  ASSERT_TRUE(s.in.good());
  EXPECT_EQ(s.rest(), "BMdata");
}

TEST_F(StreamHeaderTest, NativeFlagsCutShortThrowThroughTheMask) {
  // Under mask 0 this input is treated as legacy, but with the default mask the short read of the
  // flags word throws first.
  MemIn s("orvik::io::Stream" + std::string("ab"));
  EXPECT_THROW(s.in.read_header(), Failure);
}

// Legacy fallback needs to seek back, which NoSeekBuf cannot do. Under mask 0 the fail bit is set,
// though the Registry1 is still installed; under the default mask a logged Failure is thrown.
TEST_F(StreamHeaderTest, LegacyStreamThatCannotGoBackFails) {
  {
    NoSeekBuf buf("BMdata");
    IStream in;
    in.init(&buf);
    in.exceptions(0);
    in.read_header();
    EXPECT_TRUE(in.rdstate() & Stream::failbit);
    EXPECT_NE(dynamic_cast<Registry1*>(in.registry), nullptr);
  }
  NoSeekBuf buf("BMdata");
  IStream in;
  in.init(&buf);
  try {
    in.read_header();
    FAIL() << "no exception";
  } catch (const Failure& e) {
    EXPECT_THAT(e.what(), HasSubstr("Failed to open legacy stream."));
  }
  EXPECT_THAT(log_text(), HasSubstr("[exception] error: "));
}

// A second read_header replaces the rw2 registry, because the plain body "BMdata" is itself a
// legacy stream.
TEST_F(StreamHeaderTest, ReadingAgainReplacesTheRegistry) {
  MemIn s(g1rw_header("rw2", 0, 1, 0, 0) + "BMdata");
  s.in.read_header();
  Registry* first = s.in.registry;
  EXPECT_NE(dynamic_cast<G1RwRegistry2*>(first), nullptr);
  s.in.read_header();  // now at "BMdata": legacy
  EXPECT_NE(dynamic_cast<Registry1*>(s.in.registry), nullptr);
  EXPECT_EQ(s.rest(), "BMdata");
}

// IFStream reads the header on open and serves the unpacked body. With open_raw no header is
// processed: the tag reads back as data and no registry is set.
TEST_F(StreamHeaderTest, FilesAreOpenedThroughTheirHeader) {
  const std::string body = body1000();
  const std::string packed = zpack(body);
  const std::string path = (dir() / "packed.bin").string();
  {
    std::ofstream out(path, std::ios::binary);
    const std::string bytes = g1rw_header("rw2", 1, 1, packed.size(), 1000) + packed;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  IFStream file(path);
  ASSERT_TRUE(file.good());
  EXPECT_NE(dynamic_cast<G1RwRegistry2*>(file.registry), nullptr);
  std::string got(1000, '\0');
  EXPECT_EQ(file.read(got.data(), 1000), 1000);
  EXPECT_EQ(got, body);

  IFStream raw(path, open_raw);
  char tag[4];
  EXPECT_EQ(raw.read(tag, 4), 4);
  EXPECT_EQ(std::string(tag, 4), std::string("rw2\0", 4));
  EXPECT_EQ(raw.registry, nullptr);
}

// Header failures found in a real file's bytes name the file and nothing
// else: no text of some earlier, unrelated system failure.
TEST_F(StreamHeaderTest, HeaderFailuresOfRealFilesCarryNoStaleSystemText) {
  const std::string packed = zpack(body1000());
  std::string corrupt = packed;
  corrupt[corrupt.size() / 2] ^= 0x55;
  const Refused cases[] = {
      {"unknown packer", g1rw_header("rw1", 1, 7, packed.size(), 1000) + packed, " Unknown g1rw stream packer type"},
      {"zembric", g1rw_header("rw2", 1, 0, packed.size(), 1000) + packed,
       " g1rw streams packed with zembric are not supported"},
      {"encrypted", g1rw_header("rw1", 2, 1, 0, 0) + "body", " Encrypted g1rw streams are not supported"},
      {"corrupt body", g1rw_header("rw1", 1, 1, corrupt.size(), 1000) + corrupt,
       " z_uncompress() failed while opening g1rw stream: data error"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = (dir() / "refused.bin").string();
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
    }
    // A real failed call just before: errno names a missing file.
    ASSERT_EQ(std::fopen((dir() / "missing.bin").string().c_str(), "rb"), nullptr);
    try {
      // IArcStream's message must be exactly the code's text plus the path. The errno left by the
      // failed fopen must not leak into it.
      IArcStream s(path);
      FAIL() << "no exception";
    } catch (const Failure& e) {
      EXPECT_EQ(std::string(e.what()), c.text + " ('" + path + "')");
    }
    ASSERT_EQ(std::fopen((dir() / "missing.bin").string().c_str(), "rb"), nullptr);
    try {
      IFStream s(path);
      FAIL() << "no exception";
    } catch (const Failure& e) {
      // For IFStream, the check only asks that the message has the code's text and no system text
      // from the missing file.
      EXPECT_THAT(e.what(), HasSubstr(c.text));
      EXPECT_THAT(e.what(), Not(HasSubstr("No such file")));
    }
  }
  // A file that cannot be opened still says why.
  try {
    // A real open failure still carries the system's own text.
    IArcStream s((dir() / "missing.bin").string());
    FAIL() << "no exception";
  } catch (const Failure& e) {
    EXPECT_THAT(e.what(), HasSubstr("No such file or directory"));
  }
}

}  // namespace
