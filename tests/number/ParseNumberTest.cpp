#include "number/ParseNumber.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "number/RealScanner.h"
#include "runtime/Errors.h"
#include "runtime/NumericEnvironment.h"
#include "support/ExtendedPrint.h"
#include "support/MismatchLog.h"
#include "support/MpfrOracle.h"

namespace curves {
namespace {

IntegerParse ParseInt(const std::string& token) {
  return ParseInteger(token.data(), static_cast<int32_t>(token.size()));
}
RealParse ParseRealText(const std::string& token) {
  return ParseReal(token.data(), static_cast<int32_t>(token.size()));
}
// The 64-bit real that the store keeps of a token.
uint64_t StoredBits(const std::string& token) {
  RealParse parsed = ParseRealText(token);
  EXPECT_EQ(parsed.errorPosition, 0) << token;
  return BitsOf(NarrowToReal64(parsed.value));
}

struct IntegerCase {
  const char* token;
  int32_t value;
};

TEST(ParseInteger, ValidTokens) {
  const IntegerCase cases[] = {
      {"0", 0},
      {"-0", 0},
      {"+7", 7},
      {"007", 7},
      {"  12", 12},  // leading spaces are skipped
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"00000000002147483647", INT32_MAX},  // the range is on the value, not the digit count
      {"-00000000002147483648", INT32_MIN},
      {"$10", 16},
      {"x10", 16},
      {"X10", 16},
      {"0x10", 16},
      {"0X10", 16},
      {"$aBcD", 0xABCD},
      {"$7FFFFFFF", INT32_MAX},
      {"$FFFFFFFF", -1},  // the pattern read as two's complement
      {"0x80000000", INT32_MIN},
      {"$0000000000000012345678", 0x12345678},  // leading zeros do not count against 8
      {"$0000000000", 0},
      {"0x0", 0},
  };
  for (const IntegerCase& c : cases) {
    IntegerParse parsed = ParseInt(c.token);
    EXPECT_EQ(parsed.errorPosition, 0) << c.token;
    EXPECT_EQ(parsed.value, c.value) << c.token;
  }
}

TEST(ParseInteger, InvalidTokens) {
  const char* cases[] = {
      "",        " ",          "+",          "-",          "2147483648", "-2147483649",
      "99999999999999999999999999999999",    "-$1F",       "-0x1F",      "+$1",
      "$",       "0x",         "x",          "X",          "$123456789", "0x100000000",
      "$G",      "0x1g",       "1.0",        "1e3",        "12a",        "1 2",
      "00x1",    "0x$1",       "--1",        "1-",
  };
  for (const char* token : cases) {
    EXPECT_NE(ParseInt(token).errorPosition, 0) << '"' << token << '"';
  }
}

// The error position is the 1-based offset of the first byte that does not fit, or the length
// plus one where the token ends before a byte it needs.
TEST(ParseNumber, ErrorPositionNamesTheFirstByteThatDoesNotFit) {
  struct Case {
    const char* token;
    int32_t position;
  };
  const Case integers[] = {
      {"", 1},    {"-", 2},   {"12a", 3},  {"$", 2},         {"0x", 3},          {"-$1F", 2},
      {"1.0", 2}, {" ", 2},   {"$1G", 3},  {"2147483648", 10}, {"$123456789", 10},
  };
  for (const Case& c : integers) {
    EXPECT_EQ(ParseInt(c.token).errorPosition, c.position) << '"' << c.token << '"';
  }
  const Case reals[] = {
      {"", 1},   {"-", 2},    {"1,5", 2},   {"--5", 2},   {"INF", 1},
      {"e", 2},  {"5e", 3},   {"1e+", 4},   {"1e+-5", 4}, {"1e5.3", 4},
      {"1.5.3", 4}, {"1e 5", 3},
  };
  for (const Case& c : reals) {
    EXPECT_EQ(ParseRealText(c.token).errorPosition, c.position) << '"' << c.token << '"';
  }
}

struct RealCase {
  const char* token;
  uint64_t bits;  // of the 64-bit real stored
};

TEST(ParseReal, ValidTokensAsStored) {
  const RealCase cases[] = {
      // Nearest.
      {"0.1", 0x3FB999999999999A},
      // Rounded to 64 bits and then to 53: one unit above the nearest ...E79 and below ...BB9.
      {"4.91E-06", 0x3ED4981285E98E7A},
      {"989.383578", 0x408EEB119157ABB8},
      // Mantissas without digits read as zero; the sign applies to zero too.
      {".", 0},
      {"-.", 0x8000000000000000},
      {"e5", 0},
      {".e1", 0},
      {"-0", 0x8000000000000000},
      {"5.", 0x4014000000000000},
      {".5", 0x3FE0000000000000},
      {"+1.5", 0x3FF8000000000000},
      {"1E+2", 0x4059000000000000},
      {"-1.25e-1", 0xBFC0000000000000},
      {"1e0000000000000000000005", 0x40F86A0000000000},  // leading zeros in the exponent
      {"1e-400", 0},
      // The scale limits: infinity whatever the mantissa, zero of positive sign before the
      // negation.
      {"1e6000", 0x7FF0000000000000},
      {"0e6000", 0x7FF0000000000000},
      {"-1e6000", 0xFFF0000000000000},
      {"-0e6000", 0xFFF0000000000000},
      {"1e-6000", 0},
      {"-1e-6000", 0x8000000000000000},
      // Exponents of 1,000,000,000 and more saturate instead of wrapping (2^32 would wrap to 0).
      {"1e999999999", 0x7FF0000000000000},
      {"1e2147483648", 0x7FF0000000000000},
      {"1e4294967296", 0x7FF0000000000000},
      {"1e-4294967296", 0},
      {"1.5e99999999999999999999", 0x7FF0000000000000},
      // Around the short form's limit of four exponent digits, and far beyond 32 bits in it.
      {"1e9999", 0x7FF0000000000000},
      {"1e10000", 0x7FF0000000000000},
      {"-2.5e-99999", 0x8000000000000000},
      {"7e-21474836480", 0},
      // Leading spaces are skipped, as for an integer.
      {"  2.5", 0x4004000000000000},
  };
  for (const RealCase& c : cases) {
    EXPECT_EQ(StoredBits(c.token), c.bits) << c.token << " read as " << std::hex
                                           << StoredBits(c.token);
  }
}

TEST(ParseReal, InvalidTokens) {
  const char* cases[] = {"",     "+",    "-",     "1,5", "INF",  "inf", "NAN",  "$10",
                         "0x10", "--5",  "+-5",   "1e+-5", "1.5.3", "e",  "E",    "5e",
                         "1e+",  "1e-",  "1e5.3", "1e5e5", "5d",   "1 2", "1e 5", "..5"};
  for (const char* token : cases) {
    RealParse parsed = ParseRealText(token);
    EXPECT_NE(parsed.errorPosition, 0) << '"' << token << '"';
    // The value that goes with an invalid token is stored before the check: it must be finite.
    EXPECT_TRUE(parsed.value.IsFinite()) << token;
  }
  // An invalid token is not scaled, so a huge exponent before the fault raises nothing.
  EXPECT_NE(ParseRealText("1e5000x").errorPosition, 0);
}

TEST(ParseReal, RangeOfTheStore) {
  // Finite but beyond 64 bits: the store raises (here already the scale for 1e5000, whose
  // product leaves the extended range).
  for (const char* token : {"1e309", "-1e309", "1e5000"}) {
    EXPECT_THROW(NarrowToReal64(ParseRealText(token).value), EOverflow) << token;
  }
  // Below the normal range: subnormal or zero, without a fault. 1e-310 may be one unit off
  // the nearest, as any reading is.
  double tiny = NarrowToReal64(ParseRealText("1e-310").value);
  EXPECT_EQ(BitsOf(tiny) >> 52, 0u);
  EXPECT_NE(BitsOf(tiny), 0u);
  EXPECT_LE(std::llabs(static_cast<long long>(BitsOf(tiny) - BitsOf(1e-310))), 1);
  EXPECT_EQ(BitsOf(NarrowToReal64(ParseRealText("1e-400").value)), 0u);
}

TEST(ParseReal, LongMantissasRoundAtEachStep) {
  // 19 nines are exact in 64 bits; the 20th digit makes m * 10 + d round.
  Extended nineteen = ParseRealText("9999999999999999999").value;
  EXPECT_EQ(nineteen.Significand(), 9999999999999999999u);
  // A token of 64 digits still reads (10^63 is well inside the extended range).
  std::string sixtyFour = "1" + std::string(63, '0');
  RealParse parsed = ParseRealText(sixtyFour);
  EXPECT_EQ(parsed.errorPosition, 0);
  EXPECT_EQ(BitsOf(NarrowToReal64(parsed.value)), BitsOf(1e63));
}

#ifdef CURVES_HAVE_MPFR
// Random decimal tokens against MPFR running the same conversion: the mantissa accumulated as
// m * 10 + d with a 64-bit rounding per operation, then the three scale steps with powers
// computed by MPFR itself. Values stay in the normal 64-bit range.
TEST(ParseReal, MatchesTheConversionStepsOnRandomTokens) {
#ifdef CURVES_LONG_TESTS
  constexpr int Trials = 1000000;
#else
  constexpr int Trials = 20000;
#endif
  std::mt19937_64 random(4910006);
  std::uniform_int_distribution<int> digitCounts(1, 25);
  std::uniform_int_distribution<int> digits(0, 9);
  std::uniform_int_distribution<int> exponents(-280, 280);
  testing::MpNumber m;
  testing::MismatchLog log;
  for (int trial = 0; trial < Trials && !log.Full(); ++trial) {
    int count = digitCounts(random);
    int fractionDigits = std::uniform_int_distribution<int>(0, count)(random);
    int x = exponents(random);
    bool negative = (random() & 1) != 0;
    std::string token = negative ? "-" : "";
    mpfr_set_ui(m.get(), 0, MPFR_RNDN);
    for (int k = 0; k < count; ++k) {
      if (k == count - fractionDigits) token += '.';
      int d = digits(random);
      token += static_cast<char>('0' + d);
      mpfr_mul_ui(m.get(), m.get(), 10, MPFR_RNDN);
      mpfr_add_ui(m.get(), m.get(), static_cast<unsigned long>(d), MPFR_RNDN);
    }
    token += "e" + std::to_string(x);
    int e = x - fractionDigits;
    testing::ScaleInThreeSteps(m.get(), e);
    if (negative) mpfr_neg(m.get(), m.get(), MPFR_RNDN);
    Extended expected = testing::ToExtended(m.get());
    RealParse parsed = ParseRealText(token);
    log.Check(parsed.errorPosition == 0 && parsed.value.SameBits(expected), [&] {
      return token + ": " + ::testing::PrintToString(parsed.value) + " expected " +
             ::testing::PrintToString(expected);
    });
  }
}
#else
TEST(ParseReal, MatchesTheConversionStepsOnRandomTokens) { GTEST_SKIP() << testing::MpfrMissing; }
#endif

// A digit run of any length, in the integer part, the fraction or the exponent, ends at the
// first byte that is no digit, however close it lies to '0'..'9' or however far above: the
// token is refused there. Without that byte, the token reads as the digit-by-digit path reads
// it.
TEST(ParseReal, DigitRunsEndAtTheFirstByteThatIsNoDigit) {
  const std::string digits = "31415926535897932384626";
  const std::string prefixes[] = {"", "-", "0.", "27.", "1e", "2.5E-"};
  const char others[] = {'/', ':', ';', '<', '=', '>', '?', '@', '\x80', '\xB9', '\xFA', '\xFF'};
  testing::MismatchLog log;
  for (const std::string& prefix : prefixes) {
    for (std::size_t n = 1; n <= 20; ++n) {
      const std::string valid = prefix + digits.substr(0, n);
      const RealParse expected =
          ParseRealDigitByDigit(valid.data(), static_cast<int32_t>(valid.size()));
      const RealParse parsed = ParseRealText(valid);
      log.Check(parsed.errorPosition == 0 && parsed.value.SameBits(expected.value),
                [&] { return valid + " read as " + ::testing::PrintToString(parsed.value); });
      for (char other : others) {
        for (const char* rest : {"", "5", "12345678"}) {
          const std::string token = valid + other + rest;
          const RealParse bad = ParseRealText(token);
          log.Check(bad.errorPosition == static_cast<int32_t>(valid.size()) + 1 &&
                        bad.value.SameBits(Extended(0)),
                    [&] {
                      return ::testing::PrintToString(token) + ": error position " +
                             std::to_string(bad.errorPosition) + ", value " +
                             ::testing::PrintToString(bad.value);
                    });
        }
      }
    }
  }
}

// The reader's scan in place, fenced by the byte after the token (a blank or the block's stop
// byte) and taking digits eight at a time, against the bounded scan of the same token: every
// field of the record the same, for digit runs of every length around the word and the unrolled
// steps, in the integer part, the fraction and the exponent (the flag of a token that may not
// end where it stops is only read at a blank).
TEST(ParseReal, FencedScanReadsAsTheBoundedScan) {
  const std::string digits = "3141592653589793238462643383279";
  const char* const fences[] = {" ", "\r", "\xFF"};
  testing::MismatchLog log;
  for (std::size_t i = 0; i <= 24; ++i) {
    for (std::size_t f = 0; f <= 24; f += (f < 14 ? 1 : 5)) {
      for (const char* exponent : {"", "e7", "E-123456789012"}) {
        std::string token = "-" + digits.substr(0, i);
        if (f > 0) token += "." + digits.substr(i % 7, f);
        token += exponent;
        const RealScan bounded = ScanReal(token.data(), token.data() + token.size());
        for (const char* fence : fences) {
          // The fence, then zeros: the fenced scan's word reads stay inside the buffer.
          std::string block = token + fence + std::string(16, '\0');
          const char* start = block.data();
          const RealScan fenced = ScanReal<ScanBounds::Fenced>(start, start + token.size() + 1);
          log.Check(fenced.stop - start == bounded.stop - token.data() &&
                        fenced.leading == bounded.leading &&
                        fenced.integerDigits == bounded.integerDigits &&
                        fenced.fractionDigits == bounded.fractionDigits &&
                        fenced.exponent == bounded.exponent &&
                        // At the stop byte the reader takes no token as whole, whatever the flag.
                        (fenced.incomplete == bounded.incomplete || *fence == '\xFF') &&
                        fenced.negative == bounded.negative,
                    [&] {
                      return token + ": fenced stop " + std::to_string(fenced.stop - start) +
                             ", digits " + std::to_string(fenced.integerDigits) + "." +
                             std::to_string(fenced.fractionDigits) + "; bounded stop " +
                             std::to_string(bounded.stop - token.data()) + ", digits " +
                             std::to_string(bounded.integerDigits) + "." +
                             std::to_string(bounded.fractionDigits) + " (leading " +
                             std::to_string(fenced.leading) + "/" +
                             std::to_string(bounded.leading) + ", exponent " +
                             std::to_string(fenced.exponent) + "/" +
                             std::to_string(bounded.exponent) + ", incomplete " +
                             std::to_string(fenced.incomplete) + "/" +
                             std::to_string(bounded.incomplete) + ", fence " +
                             std::to_string(static_cast<unsigned char>(*fence)) + ")";
                    });
        }
      }
    }
  }
  log.ExpectNone("the fenced scan");
}

}  // namespace
}  // namespace curves
