// The printf form of the shortest text, which the web build uses, against the standard
// library's, which the native build uses: the checker's messages must read the same in both.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "check/RunCheck.h"
#include "support/MismatchLog.h"

namespace {

TEST(ShortestTextTest, PrintfFormEqualsTheLibrarysOnEdgesAndRandomBits) {
  std::vector<double> values = {0.0, -0.0, 1.0, -1.5, 100000.0, 123456.0, 1e-30, 1e21, 1e22,
                                0.001, 0.0001, 5e-324, std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::min(), 0.1, 2.0 / 3.0, 1e16,
                                9007199254740993.0, 1.25e-7, 12345678.9};
  std::mt19937_64 random(20261220);
  for (int k = 0; k < 20000; ++k) {
    const double value = std::bit_cast<double>(random());
    if (std::isfinite(value)) values.push_back(value);
    // Short decimals, where fixed and scientific forms come close in length.
    values.push_back(static_cast<double>(random() % 100000) *
                     std::pow(10.0, static_cast<int>(random() % 40) - 20));
  }
  curves::testing::MismatchLog log;
  for (double value : values) {
    const std::string expected = curves::check::Shortest(value);
    const std::string got = curves::check::ShortestByPrintf(value);
    log.Check(got == expected, [&] {
      return ::testing::PrintToString(value) + ": printf form " + got + ", library's " + expected;
    });
  }
  log.ExpectNone("edges and 40,000 random values, seed 20261220");
  EXPECT_EQ(curves::check::ShortestByPrintf(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(curves::check::ShortestByPrintf(-std::numeric_limits<double>::infinity()), "-inf");
}

}  // namespace
