/*
 * Checks that loads and stores use little-endian order whatever the machine's own order, and that
 * a store touches only the bytes it was asked to write. Byte reversal is checked both on values
 * and on their layout in memory.
 */
#include "runtime/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace curves {
namespace {

// The bytes 1, 2, ..., 8 in memory.
constexpr unsigned char Bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};

TEST(ByteOrderTest, LoadsTakeTheFirstByteAsTheLowest) {
  EXPECT_EQ(LoadLittle<uint16_t>(Bytes), 0x0201u);
  EXPECT_EQ(LoadLittle<uint32_t>(Bytes), 0x0403'0201u);
  EXPECT_EQ(LoadLittle<uint64_t>(Bytes), 0x0807'0605'0403'0201u);
  // The array also holds the terminating zero, but a 16-bit load reads just the first two bytes:
  // 13 + 10 * 256 = 2573.
  const char crLf[] = "\r\n";
  EXPECT_EQ(LoadLittle<uint16_t>(crLf), 13 | 10 << 8);
}

TEST(ByteOrderTest, StoresPutTheLowestByteFirstAndOnlyTheBytesAsked) {
  unsigned char out[9];
  // The 0xEE fill marks untouched bytes, so the one just past each store reveals a write that goes
  // too far.
  std::memset(out, 0xEE, sizeof out);
  StoreLittle(out, uint64_t{0x0807'0605'0403'0201u});
  EXPECT_EQ(std::memcmp(out, Bytes, 8), 0);
  EXPECT_EQ(out[8], 0xEE);

  std::memset(out, 0xEE, sizeof out);
  StoreLittle(out, uint64_t{0x0807'0605'0403'0201u}, 6);
  EXPECT_EQ(std::memcmp(out, Bytes, 6), 0);
  EXPECT_EQ(out[6], 0xEE);

  std::memset(out, 0xEE, sizeof out);
  StoreLittle(out, uint32_t{0x0403'0201u});
  EXPECT_EQ(std::memcmp(out, Bytes, 4), 0);
  EXPECT_EQ(out[4], 0xEE);
}

// The swap of the big-endian machines, checked on every machine.
TEST(ByteOrderTest, ReverseBytesOfEveryWidth) {
  static_assert(ReverseBytes(uint8_t{0x12}) == 0x12);
  static_assert(ReverseBytes(uint16_t{0x0102}) == 0x0201);
  static_assert(ReverseBytes(uint32_t{0x0102'0304u}) == 0x0403'0201u);
  static_assert(ReverseBytes(uint64_t{0x0102'0304'0506'0708u}) == 0x0807'0605'0403'0201u);
  // And the word as memory holds it: its bytes in memory reversed.
  const uint32_t word = 0x0102'0304u;
  const uint32_t reversed = ReverseBytes(word);
  unsigned char a[4];
  unsigned char b[4];
  std::memcpy(a, &word, 4);
  std::memcpy(b, &reversed, 4);
  // Comparing mirrored positions holds on either byte order, since it never assumes which byte of
  // the word comes first.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], b[3 - i]) << i;
}

}  // namespace
}  // namespace curves
