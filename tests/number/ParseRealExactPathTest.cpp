// ParseReal, which converts a mantissa of up to 19 digits as one integer, against the general
// conversion alone, digit by digit in extended precision (ParseRealDigitByDigit): the same
// error position and the same bits of the value, or the same fault, for every token.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "number/ParseNumber.h"
#include "number/RealScanner.h"
#include "runtime/Errors.h"
#include "support/ExtendedPrint.h"

namespace curves {
namespace {

struct Outcome {
  bool overflow = false;
  RealParse parse{Extended(0), 0};
};

// The value of a parse that raised is not looked at: the call may have left it half written.
template <typename Parse>
Outcome Read(Parse parse, const std::string& token) {
  Outcome outcome;
  try {
    outcome.parse = parse(token.data(), static_cast<int32_t>(token.size()));
  } catch (const EOverflow&) {
    outcome.overflow = true;
  }
  return outcome;
}

class Comparison {
 public:
  void Check(const std::string& token) {
    ++checked_;
    const Outcome fast = Read(ParseReal, token);
    const Outcome reference = Read(ParseRealDigitByDigit, token);
    // After an overflow nothing was delivered: the fault itself is the outcome.
    const bool same = fast.overflow == reference.overflow &&
                      (fast.overflow ||
                       (fast.parse.errorPosition == reference.parse.errorPosition &&
                        fast.parse.value.SameBits(reference.parse.value)));
    if (!same && ++errors_ <= 10) {
      ADD_FAILURE() << '"' << token << "\"\n  read      "
                    << ::testing::PrintToString(fast.parse.value) << " at "
                    << fast.parse.errorPosition << (fast.overflow ? ", overflow" : "")
                    << "\n  reference " << ::testing::PrintToString(reference.parse.value)
                    << " at " << reference.parse.errorPosition
                    << (reference.overflow ? ", overflow" : "");
    }
  }
  int checked() const { return checked_; }

 private:
  int checked_ = 0;
  int errors_ = 0;
};

// Where the integer stops: 2^64 - 1 = 18446744073709551615 and the last integer that takes
// another digit, 1844674407370955160; each with every last digit, leading zeros, a point
// inside, more digits behind and an exponent.
TEST(ParseRealExactPathTest, TheIntegerLimitAndItsNeighbours) {
  Comparison compare;
  const std::string stems[] = {"184467440737095516", "1844674407370955161", "1844674407370955160",
                               "999999999999999999", "9999999999999999999", "1000000000000000000",
                               "1844674407370955159"};
  for (const std::string& stem : stems) {
    for (char last = '0'; last <= '9'; ++last) {
      const std::string digits = stem + last;
      for (const std::string& zeros : {std::string(), std::string("0"), std::string(40, '0')}) {
        for (const char* tail : {"", "0", "5", "9", "99999", "00001", "e-5", "1e300", ".5", "e4932"}) {
          const std::string token = zeros + digits + tail;
          if (token.size() > 64) continue;
          compare.Check(token);
          compare.Check("-" + token);
          compare.Check(token.substr(0, 5) + "." + token.substr(5));
          compare.Check("." + token);
        }
      }
    }
  }
  EXPECT_GT(compare.checked(), 5000);
}

// Around the largest power of ten that a 64-bit real holds exactly (10^22), where a single
// division by a table entry gives way to the scale step: every scale from -25 to 2, made of
// fraction digits and an exponent in several ways.
TEST(ParseRealExactPathTest, ScalesAroundTheLargestExactPower) {
  Comparison compare;
  for (int scale = -25; scale <= 2; ++scale) {
    for (const std::string digits : {"0", "7", "123456789", "9999999999999999999"}) {
      for (std::size_t fraction = 0; fraction <= digits.size(); fraction += 3) {
        const std::string mantissa = digits.substr(0, digits.size() - fraction) + "." +
                                     digits.substr(digits.size() - fraction);
        const int exponent = scale + static_cast<int>(fraction);
        compare.Check(mantissa + "e" + std::to_string(exponent));
        compare.Check("-" + mantissa + "E" + std::to_string(exponent));
        if (exponent == 0) compare.Check(mantissa);
      }
    }
  }
  EXPECT_GT(compare.checked(), 500);
}

#if CURVES_LONG_TESTS
constexpr int RandomCount = 10'000'000;
#else
constexpr int RandomCount = 300'000;
#endif

// Random tokens of up to 64 bytes: sign, leading zeros, 1 to 60 digits (runs of 9s and 0s
// among them), a point anywhere, an exponent of any size, and now and then a byte that makes
// the token invalid.
TEST(ParseRealExactPathTest, RandomTokens) {
  Comparison compare;
  std::mt19937_64 random(64);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<uint64_t>(n)); };
  for (int n = 0; n < RandomCount; ++n) {
    std::string token;
    switch (below(4)) {
      case 0: token += '-'; break;
      case 1: token += '+'; break;
      default: break;
    }
    token.append(static_cast<std::size_t>(below(3) == 0 ? below(20) : 0), '0');
    const int digits = below(2) == 0 ? 17 + below(6) : 1 + below(60);  // 19 and 20 often
    const int point = below(3) == 0 ? -1 : below(digits + 1);
    const int style = below(3);  // random digits, mostly nines, mostly zeros
    for (int d = 0; d < digits; ++d) {
      if (d == point) token += '.';
      char c = static_cast<char>('0' + below(10));
      if (style == 1 && below(4) != 0) c = '9';
      if (style == 2 && below(4) != 0) c = '0';
      token += c;
    }
    if (below(2) == 0) {
      token += below(2) == 0 ? 'e' : 'E';
      if (below(2) == 0) token += below(2) == 0 ? '-' : '+';
      const int range[] = {10, 400, 5200, 1'000'000};
      token += std::to_string(below(range[below(4)]));
    }
    if (below(50) == 0) token.insert(static_cast<std::size_t>(below(static_cast<int>(token.size()) + 1)), 1, 'x');
    if (token.size() > 64) token.resize(64);
    compare.Check(token);
  }
}

#if CURVES_ASSERTIONS
// The exact conversion takes at most 19 mantissa digits, which fit the 64-bit integer.
TEST(ParseRealExactPath, TwentyDigitsIntoTheExactConversionAreRefused) {
  char text[40] = "12345678901234567890";
  const RealScan s = ScanReal(text, text + 20 + 8);
  ASSERT_EQ(MantissaDigits(s), 20);
  EXPECT_DEATH(ConvertExact(s), "MantissaDigits\\(s\\) <= MaxExactDigits");
}
#endif

}  // namespace
}  // namespace curves
