/*
 * Checks which fault, if any, extended arithmetic and comparisons raise at the edges of the number
 * range. One test walks a table of operations, runs each through testing::RunOp and compares the
 * Outcome's fault, then either its value or its address. The other passes lambdas to testing::Run,
 * since a comparison is no FloatOp. Both tests share the constants below. The numeric environment
 * is state that outlives a case, so the arithmetic test resets it before each one and once more at
 * the end.
 */
#include "runtime/FloatFault.h"

#include <gtest/gtest.h>

#include "support/ExtendedOutcome.h"
#include "RandomExtended.h"
#include "runtime/Extended.h"
#include "runtime/NumericEnvironment.h"
#include "support/ExtendedPrint.h"

namespace curves {
namespace {

using testing::Fault;
using testing::IntegerBit;
using testing::Outcome;
using testing::SpecialExponent;

using testing::Bits;

// The significand of an infinity is the integer bit alone; with the special exponent, further bits
// set below it would make a NaN.
const Extended Inf = Bits(false, SpecialExponent, IntegerBit);
const Extended Zero = 0.0;
const Extended NegZero = -Zero;
const Extended Max = Bits(false, testing::MaxFiniteExponent, ~uint64_t{0});
// Max has 64 significand bits, so its last one is worth 2^-63 of its leading power of two. A lone
// integer bit 64 exponents lower is exactly half of that.
const Extended HalfUlpOfMax = Bits(false, testing::MaxFiniteExponent - 64, IntegerBit);
// All significand bits set one exponent lower still: the largest value below HalfUlpOfMax, so
// adding it to Max must round back to Max.
const Extended BelowHalfUlpOfMax = Bits(false, testing::MaxFiniteExponent - 65, ~uint64_t{0});
const Extended SmallestNormal = Bits(false, 1, IntegerBit);
const Extended Smallest = Bits(false, 0, 1);
// A quiet NaN, with the top fraction bit set. IEEE equality accepts these silently, so it shows
// that == and != here are stricter.
const Extended NaN = Bits(true, SpecialExponent, 0xC000000000000000);

// One row of the arithmetic table. Square root rows give their single operand as both a and b.
struct FaultCase {
  const char* what;
  FloatOp op;
  Extended a, b;
  Fault fault;
  Extended result;  // when there is no fault
};

// Each fault raises its own kind; infinities and underflow follow the IEEE results silently.
TEST(FloatFaultTest, EachOperationRaisesItsKindOrDeliversTheIeeeResult) {
  // Subnormal results are counted in units of Smallest. SmallestNormal is 2^63 units, so its half
  // is 0x4000000000000000 and Smallest - SmallestNormal is -(2^63 - 1), which is ~IntegerBit with
  // the sign set.
  const FaultCase cases[] = {
      {"0 / 0", FloatOp::Div, Zero, Zero, Fault::InvalidOp, {}},
      {"-0 / 0", FloatOp::Div, NegZero, Zero, Fault::InvalidOp, {}},
      {"inf - inf", FloatOp::Sub, Inf, Inf, Fault::InvalidOp, {}},
      {"inf + -inf", FloatOp::Add, Inf, -Inf, Fault::InvalidOp, {}},
      {"0 * inf", FloatOp::Mul, Zero, Inf, Fault::InvalidOp, {}},
      {"-inf * 0", FloatOp::Mul, -Inf, Zero, Fault::InvalidOp, {}},
      {"inf / inf", FloatOp::Div, Inf, -Inf, Fault::InvalidOp, {}},
      {"sqrt(-1)", FloatOp::Sqrt, -1.0, -1.0, Fault::InvalidOp, {}},
      {"sqrt(-smallest subnormal)", FloatOp::Sqrt, -Smallest, -Smallest, Fault::InvalidOp, {}},
      {"sqrt(-inf)", FloatOp::Sqrt, -Inf, -Inf, Fault::InvalidOp, {}},

      {"1 / 0", FloatOp::Div, 1.0, Zero, Fault::ZeroDivide, {}},
      {"-3 / 0", FloatOp::Div, -3.0, Zero, Fault::ZeroDivide, {}},
      {"1 / -0", FloatOp::Div, 1.0, NegZero, Fault::ZeroDivide, {}},
      {"smallest subnormal / 0", FloatOp::Div, Smallest, Zero, Fault::ZeroDivide, {}},

      {"max * 2", FloatOp::Mul, Max, 2.0, Fault::Overflow, {}},
      {"max + max", FloatOp::Add, Max, Max, Fault::Overflow, {}},
      {"-max - max", FloatOp::Sub, -Max, Max, Fault::Overflow, {}},
      {"max / 0.5", FloatOp::Div, Max, 0.5, Fault::Overflow, {}},
      {"1 / smallest subnormal: too large, not a division by zero", FloatOp::Div, 1.0, Smallest,
       Fault::Overflow, {}},
      {"max + half its ulp: the tie rounds up, out of range", FloatOp::Add, Max, HalfUlpOfMax,
       Fault::Overflow, {}},
      {"max + less than half its ulp", FloatOp::Add, Max, BelowHalfUlpOfMax, Fault::None, Max},

      {"inf / 0", FloatOp::Div, Inf, Zero, Fault::None, Inf},
      {"-inf / 0", FloatOp::Div, -Inf, Zero, Fault::None, -Inf},
      {"inf + 1", FloatOp::Add, Inf, 1.0, Fault::None, Inf},
      {"1 - inf", FloatOp::Sub, 1.0, Inf, Fault::None, -Inf},
      {"inf * -2", FloatOp::Mul, Inf, -2.0, Fault::None, -Inf},
      {"inf / max", FloatOp::Div, Inf, Max, Fault::None, Inf},
      {"1 / inf", FloatOp::Div, 1.0, Inf, Fault::None, Zero},
      {"-1 / inf", FloatOp::Div, -1.0, Inf, Fault::None, NegZero},
      {"sqrt(inf)", FloatOp::Sqrt, Inf, Inf, Fault::None, Inf},
      {"sqrt(-0)", FloatOp::Sqrt, NegZero, NegZero, Fault::None, NegZero},

      {"smallest normal / 2: subnormal", FloatOp::Div, SmallestNormal, 2.0, Fault::None,
       Bits(false, 0, 0x4000000000000000)},
      {"smallest normal * smallest normal: zero", FloatOp::Mul, SmallestNormal, SmallestNormal,
       Fault::None, Zero},
      {"-smallest subnormal * 0.5: -0", FloatOp::Mul, -Smallest, 0.5, Fault::None, NegZero},
      {"smallest subnormal - smallest normal", FloatOp::Sub, Smallest, SmallestNormal,
       Fault::None, Bits(true, 0, ~IntegerBit)},
  };
  // From a clean unit, and after a fault of each kind, whose flags may still be set: a check
  // that only read the unit's flags would miss or invent faults in one of the two.
  for (bool afterFaults : {false, true}) {
    for (const FaultCase& c : cases) {
      // Without this reset, faults of the previous row could carry over and the first pass would
      // no longer start clean.
      InitNumericEnvironment();
      if (afterFaults) {
        (void)testing::RunOp(FloatOp::Sub, Inf, Inf);
        (void)testing::RunOp(FloatOp::Div, 1.0, Zero);
        (void)testing::RunOp(FloatOp::Mul, Max, 2.0);
      }
      Outcome got = testing::RunOp(c.op, c.a, c.b);
      const char* state = afterFaults ? " (after faults)" : "";
      EXPECT_EQ(got.fault, c.fault) << c.what << state << ": raised " << FaultName(got.fault);
      // Bits are compared because == takes 0 and -0 as equal, and rows such as -1 / inf depend on
      // the sign. A row that faults has no result to compare.
      if (c.fault == Fault::None) {
        EXPECT_TRUE(got.value.SameBits(c.result))
            << c.what << state << ": got " << ::testing::PrintToString(got.value)
            << ", expected " << ::testing::PrintToString(c.result);
      } else {
        EXPECT_NE(got.address, nullptr) << c.what;
      }
    }
  }
  // The last row may leave flags set, which later tests in the same process would inherit.
  InitNumericEnvironment();
}

// Every comparison, equality included, treats a NaN operand as an invalid operation.
TEST(FloatFaultTest, ComparingANaNIsInvalid) {
  struct Comparison {
    const char* name;
    bool (*compare)(Extended, Extended);
  };
  // Lambdas without captures convert to plain function pointers, so one loop can drive all six
  // operators.
  const Comparison comparisons[] = {
      {"<", [](Extended a, Extended b) { return a < b; }},
      {"<=", [](Extended a, Extended b) { return a <= b; }},
      {">", [](Extended a, Extended b) { return a > b; }},
      {">=", [](Extended a, Extended b) { return a >= b; }},
      {"==", [](Extended a, Extended b) { return a == b; }},
      {"!=", [](Extended a, Extended b) { return a != b; }},
  };
  // The NaN stands on the right, on the left and on both sides, so a check of one operand only
  // would fail. The infinity shows that it does not hide the NaN.
  const std::pair<Extended, Extended> unordered[] = {
      {NaN, 1.0}, {Zero, NaN}, {NaN, NaN}, {Inf, NaN}};
  for (const Comparison& c : comparisons) {
    // Named copies, not a structured binding: a lambda may capture one only from C++20 on,
    // which clang has from version 16.
    for (const auto& operands : unordered) {
      const Extended a = operands.first;
      const Extended b = operands.second;
      Outcome got = testing::Run([&] { (void)c.compare(testing::Opaque(a), testing::Opaque(b)); });
      EXPECT_EQ(got.fault, Fault::InvalidOp)
          << ::testing::PrintToString(a) << ' ' << c.name << ' ' << ::testing::PrintToString(b);
      EXPECT_NE(got.address, nullptr);
    }
    // Infinities are ordered: no fault.
    Outcome ordered = testing::Run([&] { (void)c.compare(testing::Opaque(Inf), -Inf); });
    // Only the absence of a fault is tested; the truth value, false for < and true for >, is
    // dropped.
    EXPECT_EQ(ordered.fault, Fault::None) << "inf " << c.name << " -inf";
  }
}

}  // namespace
}  // namespace curves
