#include "runtime/DecimalText.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace curves {
namespace {

TEST(FormatDecimalTest, SignAndDigitsWithoutLeadingZeros) {
  struct Case {
    int64_t value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {-1, "-1"},
      {7, "7"},
      {10, "10"},
      {-100, "-100"},
      {INT32_MAX, "2147483647"},
      {INT32_MIN, "-2147483648"},
      {INT64_MAX, "9223372036854775807"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    // One byte beyond the capacity shows that nothing past the text is written.
    char out[DecimalTextCapacity + 1];
    std::memset(out, '#', sizeof out);
    int length = FormatDecimal(c.value, out);
    ASSERT_GE(length, 1);
    ASSERT_LE(length, DecimalTextCapacity);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(length)), c.text);
    EXPECT_EQ(out[length], '#') << c.text;
  }
}

// The digits go out two at a time from the end, so each digit count and both parities of it
// are worth a value: every 10^n - 1, 10^n and 10^n + 1 of either sign, against the C library.
TEST(FormatDecimalTest, EveryDigitCountMatchesTheLibrary) {
  int reported = 0;
  for (int64_t power = 1; power <= INT64_MAX / 10; power *= 10) {
    for (int64_t near : {power - 1, power, power + 1, 10 * power - 1}) {
      for (int64_t value : {near, -near}) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%" PRId64, value);
        char out[DecimalTextCapacity];
        int length = FormatDecimal(value, out);
        if (std::string(out, static_cast<std::size_t>(length)) != expected && reported++ < 5) {
          ADD_FAILURE() << expected << " written as " << std::string(out, static_cast<std::size_t>(length));
        }
      }
    }
  }
  EXPECT_EQ(reported, 0);
}

// The short forms take their own path (two digit pairs, leading ones left out): all of them, and
// their negatives, which take the general one, with the first values beyond.
TEST(FormatDecimalTest, EveryShortFormMatchesTheLibrary) {
  int reported = 0;
  for (int64_t n = 0; n <= 10'100; ++n) {
    for (int64_t value : {n, -n}) {
      char expected[32];
      std::snprintf(expected, sizeof expected, "%" PRId64, value);
      char out[DecimalTextCapacity + 1];
      std::memset(out, '#', sizeof out);
      int length = FormatDecimal(value, out);
      if ((std::string(out, static_cast<std::size_t>(length)) != expected || out[length] != '#') &&
          reported++ < 5) {
        ADD_FAILURE() << expected << " written as " << std::string(out, sizeof out);
      }
    }
  }
  EXPECT_EQ(reported, 0);
}

// The form with room after it: the text and length of FormatDecimal for every value around the
// table's ends and the extremes, and nothing written beyond the 4 bytes of room past a short
// text (or past the text itself for a long one).
TEST(FormatDecimalTest, WithRoomGivesTheSameTextAndStaysInItsRoom) {
  std::vector<int64_t> values = {INT32_MIN, INT32_MAX, INT64_MIN, INT64_MAX, 9'999, 10'000};
  for (int64_t v = -1'100; v <= 1'100; ++v) values.push_back(v);
  int reported = 0;
  for (int64_t value : values) {
    char expected[DecimalTextCapacity];
    const int expectedLength = FormatDecimal(value, expected);
    char out[DecimalTextCapacity + 8];
    std::memset(out, '#', sizeof out);
    const int length = FormatDecimalWithRoom(value, out);
    const int reach = length < 4 ? 4 : length;
    const bool ok = length == expectedLength &&
                    std::memcmp(out, expected, static_cast<std::size_t>(length)) == 0 &&
                    out[reach] == '#';
    if (!ok && reported++ < 5) {
      ADD_FAILURE() << value << " written as " << std::string(out, static_cast<std::size_t>(reach));
    }
  }
  EXPECT_EQ(reported, 0);
}

}  // namespace
}  // namespace curves
