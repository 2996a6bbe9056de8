// Tests of the engine's CRC-32.
#include "engine/base/core/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Runs the checksum functions on known input and compares the raw register, which gets no final
// inversion. ofBytes supplies the reference value for a byte array. The string and number tests
// compare their own functions with it, so they rest on the check values of the first test.
uint32_t ofBytes(const void* data, int32_t count, uint32_t start = 0xFFFFFFFF) {
  uint32_t c = start;
  crc32Bytes(c, data, count);
  return c;
}

TEST(Crc32Test, CheckValueAndByteFeeding) {
  EXPECT_EQ(ofBytes("123456789", 9), 0x0376E6E7u);
  EXPECT_EQ(ofBytes("123456789", 9, 0), 0x89A1897Fu);  // the same register from zero

  uint32_t c = 0x12345678;
  crc32Bytes(c, "abc", 0);
  crc32Bytes(c, "abc", -3);
  EXPECT_EQ(c, 0x12345678u);

  c = 0xFFFFFFFF;
  for (char ch : std::string("123456789")) crc32Update(c, static_cast<uint8_t>(ch));
  EXPECT_EQ(c, 0x0376E6E7u);
}

TEST(Crc32Test, StringsFeedTheirTerminator) {
  auto string = [](const char* s) {
    uint32_t c = 0xFFFFFFFF;
    crc32String(c, s);
    return c;
  };
  auto noCase = [](const char* s) {
    uint32_t c = 0xFFFFFFFF;
    crc32StringNoCase(c, s);
    return c;
  };
  // The count of 4 takes in the literal's closing zero byte.
  EXPECT_EQ(string("ABC"), ofBytes("ABC", 4));
  EXPECT_EQ(string(""), ofBytes("", 1));
  EXPECT_EQ(noCase("abc"), string("ABC"));
  EXPECT_EQ(noCase("ABC"), string("ABC"));
  EXPECT_NE(string("abc"), string("ABC"));
  // Only a to z are folded.
  EXPECT_EQ(noCase("az@[`{\xE9\xFF"), string("AZ@[`{\xE9\xFF"));
  // E9 and C9 differ only by 0x20, as a and A do, so folding beyond a to z would make these equal.
  EXPECT_NE(noCase("\xE9"), string("\xC9"));
}

TEST(Crc32Test, NumbersFeedLittleEndianBytes) {
  const uint8_t intBytes[] = {0x01, 0x02, 0x03, 0x04};
  const uint8_t floatBytes[] = {0x00, 0x00, 0x80, 0x3F};  // 1.0f
  const uint8_t pairBytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  uint32_t c = 0xFFFFFFFF;
  crc32Int(c, 0x04030201);
  EXPECT_EQ(c, ofBytes(intBytes, 4));
  c = 0xFFFFFFFF;
  crc32Float(c, 1.0f);
  EXPECT_EQ(c, ofBytes(floatBytes, 4));
  c = 0xFFFFFFFF;
  // The low half goes first: 01 to 04, then 05 to 08.
  crc32Pair(c, 0x0807060504030201ull);
  EXPECT_EQ(c, ofBytes(pairBytes, 8));
}

}  // namespace
