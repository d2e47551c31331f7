// Serialisation buffer: growth, bounded reads, little-endian ints, and the
// class-factory name map.
#include "base/rwbuf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

TEST(RwBuffer, FirstWriteGrowsByTheLengthPlusTenMiB) {
  RwBuffer buf;
  ASSERT_EQ(bufWriteInt(&buf, 0x11223344), 0);
  EXPECT_EQ(buf.capacity, 4 + 10485760);
  EXPECT_EQ(buf.size, 4);
  EXPECT_EQ(buf.position, 4);
  EXPECT_EQ(std::memcmp(buf.data, "\x44\x33\x22\x11", 4), 0);

  // A write that just reaches the capacity grows it once more.
  static const uint8_t chunk[1024] = {};
  const int before = buf.capacity;
  buf.position = buf.size = before - 8;  // skip ahead without copying megabytes
  ASSERT_EQ(bufWrite(&buf, chunk, 4), 0);
  EXPECT_EQ(buf.capacity, before);
  ASSERT_EQ(bufWrite(&buf, chunk, 4), 0);  // position + 4 == capacity
  EXPECT_EQ(buf.capacity, before + 4 + 10485760);
  EXPECT_EQ(buf.size, before);
}

TEST(RwBuffer, RewriteBelowSizeKeepsSize) {
  RwBuffer buf;
  for (int v : {1, 2, 3}) ASSERT_EQ(bufWriteInt(&buf, v), 0);
  ASSERT_TRUE(bufSeek(&buf, 4));
  ASSERT_EQ(bufWriteInt(&buf, -2), 0);
  EXPECT_EQ(buf.size, 12);
  EXPECT_EQ(buf.position, 8);

  ASSERT_TRUE(bufSeek(&buf, 0));
  EXPECT_EQ(bufReadInt(&buf), 1);
  EXPECT_EQ(bufReadInt(&buf), -2);
  EXPECT_EQ(bufReadInt(&buf), 3);
  EXPECT_FALSE(bufSeek(&buf, 13));
  EXPECT_FALSE(bufSeek(&buf, -1));
  EXPECT_EQ(buf.position, 12);
}

TEST(RwBuffer, ReadsStopAtSize) {
  RwBuffer buf;
  ASSERT_EQ(bufWrite(&buf, "abcdef", 6), 0);
  ASSERT_TRUE(bufSeek(&buf, 0));
  char out[8];
  ASSERT_EQ(bufRead(&buf, out, 4), 0);
  EXPECT_EQ(std::memcmp(out, "abcd", 4), 0);

  // Past the end: refused whole, target zeroed, position kept (the block's
  // capacity beyond `size` is never read).
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(bufRead(&buf, out, 3), -73);
  EXPECT_EQ(std::string(out, 3), std::string(3, '\0'));
  EXPECT_EQ(buf.position, 4);
  EXPECT_EQ(bufRead(&buf, out, sizeof out), -73);
  EXPECT_EQ(buf.position, 4);
  EXPECT_EQ(bufReadInt(&buf), 0);
  EXPECT_EQ(buf.position, 4);

  // Exactly to the end is fine; then nothing more, but empty reads are.
  ASSERT_EQ(bufRead(&buf, out, 2), 0);
  EXPECT_EQ(std::memcmp(out, "ef", 2), 0);
  EXPECT_EQ(bufRead(&buf, out, 0), 0);
  EXPECT_EQ(bufRead(&buf, out, 1), -73);

  // A position moved outside the data by hand reads nothing.
  buf.position = -4;
  EXPECT_EQ(bufRead(&buf, out, 1), -73);
  buf.position = 100;
  EXPECT_EQ(bufRead(&buf, out, 1), -73);
  RwBuffer empty;
  EXPECT_EQ(bufReadInt(&empty), 0);
}

TEST(RwBuffer, WritesCheckTheirArguments) {
  RwBuffer buf;
  const char byte = 1;
  EXPECT_EQ(bufWrite(&buf, &byte, size_t(INT_MAX) + 1), -3);
  EXPECT_EQ(bufWrite(nullptr, &byte, 1), -63);
  EXPECT_EQ(bufWrite(&buf, nullptr, 1), -63);
  EXPECT_EQ(buf.data, nullptr);
  ASSERT_EQ(bufWrite(&buf, &byte, 1), 0);
  buf.position = 5;  // past size: a gap of unwritten bytes is refused
  EXPECT_EQ(bufWrite(&buf, &byte, 1), -63);
  buf.position = 1;
  // Passing 2 GiB in total is refused before any allocation.
  EXPECT_EQ(bufWrite(&buf, &byte, size_t(INT_MAX)), -3);
  EXPECT_EQ(buf.size, 1);
  EXPECT_EQ(buf.capacity, 1 + 10485760);
}

namespace {
class Probe : public rwObjCTy {
 public:
  const char* GetClassName() const override { return "Probe"; }
};
rwObjCTy* makeBase() { return new rwObjCTy; }
rwObjCTy* makeProbe() { return new Probe; }
}  // namespace

TEST(RwClassMap, BaseIsRegisteredAndLaterRegistrationsReplace) {
  auto& map = rwClassMap();
  ASSERT_EQ(map.count("rwObjCTy"), 1u);
  std::unique_ptr<rwObjCTy> base(map["rwObjCTy"]());
  EXPECT_STREQ(base->GetClassName(), "rwObjCTy");
  RwBuffer buf;
  base->Write(&buf);
  base->Read(&buf);
  EXPECT_EQ(buf.size, 0);

  EXPECT_TRUE(rwRegisterClass("ProbeTest", makeBase));
  EXPECT_TRUE(rwRegisterClass("ProbeTest", makeProbe));
  std::unique_ptr<rwObjCTy> obj(rwClassMap().at("ProbeTest")());
  EXPECT_STREQ(obj->GetClassName(), "Probe");
  rwClassMap().erase("ProbeTest");

  bufFreeGlobal();
  bufFreeGlobal();
}
