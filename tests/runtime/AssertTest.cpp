#include "runtime/Assert.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/ExtendedSoft.h"
#include "runtime/ExtendedSoftWide.h"

namespace curves {
namespace {

// Checked builds evaluate the condition once; the others never do, so a condition costs nothing
// there. (A lambda, not a function of this file: one used only where it is never evaluated
// would be an unneeded declaration to clang.)
TEST(AssertTest, ConditionIsEvaluatedOnlyWhereChecksAreOn) {
  int evaluations = 0;
  const auto count = [&evaluations] {
    ++evaluations;
    return true;
  };
  CURVES_ASSERT(count());
  EXPECT_EQ(evaluations, CURVES_ASSERTIONS ? 1 : 0);
}

#if CURVES_ASSERTIONS
TEST(AssertTest, FailedConditionAbortsNamingItsPlace) {
  EXPECT_DEATH(CURVES_ASSERT(2 + 2 == 5), "AssertTest.cpp:[0-9]+: assertion failed: 2 \\+ 2 == 5");
}

// A stated precondition of the software backend is checked: a quotient that would not fit in
// 64 bits (hi >= d) is refused in both forms of the 128-bit steps.
TEST(AssertTest, WideDivisionRefusesAQuotientOfMoreThan64Bits) {
  uint64_t remainder = 0;
  EXPECT_DEATH(soft::PortableWide::Div128By64(7, 0, 7, &remainder), "hi < d");
#if defined(__SIZEOF_INT128__)
  EXPECT_DEATH(soft::Int128Wide::Div128By64(8, 0, 7, &remainder), "hi < d");
#endif
}

// The software backend's integer conversion takes a finite value below 2^63, as RoundToInt64
// hands it over after its range test: 2^63 itself, or an infinity, is refused.
TEST(AssertTest, SoftIntegerConversionRefusesAValueFrom2To63On) {
  using B = SoftBackend;
  const auto twoTo63 = B::FromFields(static_cast<uint16_t>(B::ExponentBias + 63), B::IntegerBit);
  EXPECT_DEATH(B::ToInt64(twoTo63), "e < ExponentBias \\+ 63");
  EXPECT_DEATH(B::ToInt64(B::Infinity(true)), "e < ExponentBias \\+ 63");
  const auto below = B::FromFields(static_cast<uint16_t>(B::ExponentBias + 62), ~uint64_t{0});
  EXPECT_EQ(B::ToInt64(below), INT64_MAX);
}
#endif

}  // namespace
}  // namespace curves
