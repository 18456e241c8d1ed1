#include "runtime/DecimalText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

}  // namespace
}  // namespace curves
