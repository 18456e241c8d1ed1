/*
 * Checks the arithmetic, square root and comparisons of the extended real down to the last bit. A
 * table of hand-worked ties needs no outside help; where MPFR is available, edge values and random
 * operands are also compared with it. For an operation, CheckAgainstOracle runs the real code
 * through RunOp and the same operands through Oracle, then records any disagreement in a
 * MismatchLog, which the test examines once at its end. Without MPFR the oracle tests keep their
 * names and report themselves as skipped.
 */
#include "runtime/Extended.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <sstream>
#include <string>
#include <vector>

#include "support/ExtendedOutcome.h"
#include "RandomExtended.h"
#include "support/ExtendedPrint.h"
#include "support/MpfrOracle.h"

namespace curves {
namespace {

using testing::Bits;
using testing::ExponentOfOne;
using testing::Fault;
using testing::IntegerBit;
using testing::MaxFiniteExponent;
using testing::OpName;
using testing::Outcome;
using testing::RandomExtended;
using testing::SpecialExponent;

std::string Show(Extended value) { return ::testing::PrintToString(value); }

// Results that need no oracle: halfway cases go to the even significand, in the normal and the
// subnormal range, and the unit keeps all 64 bits.
TEST(ExtendedArithmeticTest, HalfwayResultsGoToTheEvenNeighbour) {
  const Extended one = 1.0;
  // The significand holds its leading 1 explicitly as IntegerBit, so its lowest bit is worth 2^-63
  // at the exponent of one. Half of that, 2^-64, is the distance of a tie.
  const Extended oneUp = Bits(false, ExponentOfOne, IntegerBit | 1);     // 1 + 2^-63
  const Extended halfUlp = Bits(false, ExponentOfOne - 64, IntegerBit);  // 2^-64
  const Extended aboveHalfUlp = Bits(false, ExponentOfOne - 64, IntegerBit | 1);
  // With exponent field 0 and no integer bit the value is subnormal, a plain multiple of 2^-16445.
  // Halving 3 of these units gives 1.5, a tie that goes to the even 2.
  const Extended smallest = Bits(false, 0, 1);                       // 2^-16445
  const Extended onePlus2e32 = Bits(false, ExponentOfOne, IntegerBit | uint64_t{1} << 31);
  struct Case {
    const char* what;
    FloatOp op;
    Extended a, b, result;
  };
  const Case cases[] = {
      {"1 + 2^-64: down to 1", FloatOp::Add, one, halfUlp, one},
      {"(1 + 2^-63) + 2^-64: up to 1 + 2^-62", FloatOp::Add, oneUp, halfUlp,
       Bits(false, ExponentOfOne, IntegerBit | 2)},
      {"1 + just above 2^-64: up", FloatOp::Add, one, aboveHalfUlp, oneUp},
      {"(1 + 2^-63) - 2^-64: down to 1", FloatOp::Sub, oneUp, halfUlp, one},
      {"2 - 2^-64: up to 2, not to the odd 2 - 2^-63", FloatOp::Sub, 2.0, halfUlp, 2.0},
      {"1 + 2^-60 keeps the 2^-60", FloatOp::Add, one, Bits(false, ExponentOfOne - 60, IntegerBit),
       Bits(false, ExponentOfOne, IntegerBit | 8)},
      {"(1 + 2^-32)^2 = 1 + 2^-31 + 2^-64: down", FloatOp::Mul, onePlus2e32, onePlus2e32,
       Bits(false, ExponentOfOne, IntegerBit | uint64_t{1} << 32)},
      {"3 * 2^-16445 / 2: a subnormal tie, up to 2", FloatOp::Div, Bits(false, 0, 3), 2.0,
       Bits(false, 0, 2)},
      {"5 * 2^-16445 / 2: a subnormal tie, down to 2", FloatOp::Div, Bits(false, 0, 5), 2.0,
       Bits(false, 0, 2)},
      {"2^-16445 / 2: to +0", FloatOp::Div, smallest, 2.0, Bits(false, 0, 0)},
      {"-2^-16445 / 2: to -0", FloatOp::Div, -smallest, 2.0, -Bits(false, 0, 0)},
      {"2^-16445 * 0.75: up to 2^-16445", FloatOp::Mul, smallest, 0.75, smallest},
      {"sqrt(2): rounded, not a tie", FloatOp::Sqrt, 2.0, 2.0,
       Bits(false, ExponentOfOne, 0xB504F333F9DE6484)},
  };
  for (const Case& c : cases) {
    Outcome got = testing::RunOp(c.op, c.a, c.b);
    EXPECT_EQ(got.fault, Fault::None) << c.what;
    // Comparing bits keeps +0 and -0 apart, which the two cases that halve the smallest subnormal
    // depend on.
    EXPECT_TRUE(got.value.SameBits(c.result))
        << c.what << ": got " << Show(got.value) << ", expected " << Show(c.result);
  }
}

#ifdef CURVES_HAVE_MPFR

using testing::MpfrRange;
using testing::MpNumber;

std::string Show(const Outcome& outcome) {
  return outcome.fault == Fault::None ? Show(outcome.value) : FaultName(outcome.fault);
}

// The correctly rounded result of the extended format and the fault the IEEE rules give it.
Outcome Oracle(FloatOp op, Extended a, Extended b) {
  MpfrRange range(testing::ExtendedFormat);
  // 64 bits is the width of the extended significand, so operands load exactly and a normal result
  // is rounded at the right place.
  MpNumber x(64), y(64), r(64);
  testing::SetFromExtended(x, a);
  testing::SetFromExtended(y, b);
  // MPFR's flags are sticky and global. Clearing them after the operands are loaded leaves only
  // what the operation and its finishing raise.
  mpfr_clear_flags();
  int ternary = 0;
  switch (op) {
    case FloatOp::Add: ternary = mpfr_add(r, x, y, MPFR_RNDN); break;
    case FloatOp::Sub: ternary = mpfr_sub(r, x, y, MPFR_RNDN); break;
    case FloatOp::Mul: ternary = mpfr_mul(r, x, y, MPFR_RNDN); break;
    case FloatOp::Div: ternary = mpfr_div(r, x, y, MPFR_RNDN); break;
    case FloatOp::Sqrt: ternary = mpfr_sqrt(r, x, MPFR_RNDN); break;
  }
  // The ternary value tells on which side of the exact result r was rounded. Bringing r down to
  // the fewer bits of a subnormal needs it, since a second rounding that ignored the first could
  // turn a near tie the wrong way.
  testing::Finish(r, ternary);
  Outcome expected{testing::ToExtended(r), Fault::None, nullptr};
  // An infinity that follows exactly from an infinite operand raises none of these flags, so it is
  // expected as a value. Underflow is not looked at either: a tiny result is expected as a
  // subnormal or a zero, not as a fault.
  if (mpfr_nanflag_p()) {
    expected.fault = Fault::InvalidOp;
  } else if (mpfr_divby0_p()) {
    expected.fault = Fault::ZeroDivide;
  } else if (mpfr_overflow_p()) {
    expected.fault = Fault::Overflow;
  }
  return expected;
}

using testing::MismatchLog;

void CheckAgainstOracle(FloatOp op, Extended a, Extended b, MismatchLog& log) {
  Outcome got = testing::RunOp(op, a, b);
  Outcome expected = Oracle(op, a, b);
  // After a fault there is no value to compare, so the kind must match and the error must carry an
  // address. A right kind without an address still counts as a mismatch.
  bool agrees = got.fault == expected.fault &&
                (got.fault == Fault::None ? got.value.SameBits(expected.value)
                                          : got.address != nullptr);
  log.Check(agrees, [&] {
    std::ostringstream text;
    text << Show(a) << ' ' << OpName(op) << ' ' << Show(b) << ": got " << Show(got)
         << ", expected " << Show(expected);
    if (got.fault != Fault::None && got.address == nullptr) text << " (error without an address)";
    return text.str();
  });
}

// Both signs of the values where rounding, range and special cases meet.
std::vector<Extended> EdgeOperands() {
  const Extended magnitudes[] = {
      Bits(false, 0, 0),
      Bits(false, 0, 1),
      Bits(false, 0, 2),
      Bits(false, 0, 3),            // smallest subnormals
      Bits(false, 0, ~IntegerBit),  // largest subnormal
      Bits(false, 1, IntegerBit),
      Bits(false, 1, IntegerBit | 1),
      Bits(false, 2, IntegerBit),         // smallest normals
      Bits(false, 0x1FFF, IntegerBit),    // 2^-8192: its square is subnormal
      Bits(false, 0x3FFE, ~uint64_t{0}),  // largest below 1
      Bits(false, 0x3FFE, IntegerBit),
      Bits(false, ExponentOfOne, IntegerBit),
      Bits(false, ExponentOfOne, IntegerBit | 1),
      Bits(false, ExponentOfOne, 0xC000000000000000),
      Bits(false, 0x4000, IntegerBit),
      Bits(false, 0x4000, 0xC000000000000000),
      Extended(0.1),
      Extended(10.0),
      Extended(1.0 / 3.0),
      Bits(false, 0x403E, IntegerBit),  // 2^63
      Bits(false, 0x5FFE, IntegerBit),  // 2^8191: its square is finite
      Bits(false, 0x5FFF, IntegerBit),  // 2^8192: its square overflows
      Extended(DBL_TRUE_MIN),
      Extended(DBL_MIN),
      Extended(DBL_MAX),
      Bits(false, 0x7FFD, ~uint64_t{0}),
      Bits(false, MaxFiniteExponent, IntegerBit),
      Bits(false, MaxFiniteExponent, ~uint64_t{1}),
      Bits(false, MaxFiniteExponent, ~uint64_t{0}),  // largest finite
      Bits(false, SpecialExponent, IntegerBit),      // infinity
  };
  // The 30 magnitudes give 60 operands, including both zeros and both infinities, so pairs such as
  // infinity - infinity and 0 / 0 are met.
  std::vector<Extended> edges;
  for (Extended m : magnitudes) {
    edges.push_back(m);
    edges.push_back(-m);
  }
  return edges;
}

constexpr FloatOp AllOps[] = {FloatOp::Add, FloatOp::Sub, FloatOp::Mul, FloatOp::Div,
                              FloatOp::Sqrt};

TEST(ExtendedOracleTest, EveryPairOfEdgeOperands) {
  const std::vector<Extended> edges = EdgeOperands();
  for (FloatOp op : AllOps) {
    MismatchLog log;
    for (Extended a : edges) {
      // That is 3600 pairs for each operation. Sqrt ignores b and so repeats each edge.
      for (Extended b : edges) CheckAgainstOracle(op, a, b, log);
    }
    log.ExpectNone(std::string("edge operands of ") + OpName(op));
  }
}

// A random pair for `op`, from one of several families so that every path of the rounding is
// met often: exponents far apart or close, cancellation, results at the ends of the range,
// subnormals, widened 64-bit reals and edge values.
std::pair<Extended, Extended> RandomPair(FloatOp op, RandomExtended& random,
                                         const std::vector<Extended>& edges) {
  Extended a = random.Any();
  switch (random.Between(0, 6)) {
    case 0:
      return {a, random.Any()};
    case 1:
      return {random.FromReal64(), random.FromReal64()};
    case 2:  // alignment within a few significand lengths, rounding at every bit position
      // 130 is a little more than two 64-bit significands, so the smaller operand ranges from
      // fully overlapping to far below the last bit.
      return {a, random.WithExponent(a.BiasedExponent() + random.Between(-130, 130))};
    case 3: {  // the same exponent and leading bits: cancellation in a sum or difference
      // A shift by k clears the top k bits of the random mask, so the two significands agree in
      // their first k bits. With k = 60 only the last 4 can differ, and a difference loses nearly
      // everything. The shift stops at 63 because shifting by 64 is undefined.
      uint64_t s = a.Significand() ^ (random.Bits() >> random.Between(1, 63));
      return {a, RandomExtended::Make(random.Coin(), a.BiasedExponent(), s)};
    }
    case 4: {  // a result exponent at the top or below the bottom of the normal range
      // A biased exponent of 0 or less means a subnormal result, with more bits lost the lower it
      // is. Near -63 the whole significand lies below the smallest subnormal, so the range down to
      // -66 covers both rounding up to it and vanishing to zero.
      int64_t target = random.Coin() ? MaxFiniteExponent + random.Between(-2, 1)
                                     : random.Between(-66, 2);
      int64_t ea = random.Between(0, MaxFiniteExponent);
      int64_t bias = testing::ExponentOfOne;
      switch (op) {
        case FloatOp::Mul:
          // Biased exponents of a product add up with one bias too many, so this solves ea + eb -
          // bias = target. With ea = 0x4000, target = 0x7FFE and a bias of 0x3FFF, eb is 0x7FFD.
          // The significands can still raise the result by one.
          return {random.WithExponent(ea), random.WithExponent(target - ea + bias)};
        case FloatOp::Div:
          // Here the biases cancel, so this solves ea - eb + bias = target. The quotient of the
          // significands can lower the result by one.
          return {random.WithExponent(ea), random.WithExponent(ea - target + bias)};
        default:
          // A sum stays near the exponent of its larger operand, so both operands are placed close
          // to the target itself.
          return {random.WithExponent(target),
                  random.WithExponent(target + random.Between(-2, 2))};
      }
    }
    case 5:  // subnormal and smallest normal operands
      return {random.WithExponent(random.Between(0, 1)),
              random.WithExponent(random.Between(0, 2))};
    default: {
      int64_t last = static_cast<int64_t>(edges.size()) - 1;
      Extended edge = edges[static_cast<std::size_t>(random.Between(0, last))];
      // The edge goes on either side because subtraction and division are not symmetric.
      return random.Coin() ? std::pair{edge, a} : std::pair{a, edge};
    }
  }
}

class ExtendedRandomTest : public ::testing::TestWithParam<FloatOp> {};

TEST_P(ExtendedRandomTest, AgreesWithTheOracleBitForBit) {
  const FloatOp op = GetParam();
  // A fixed seed for each operation makes a failure repeatable; the log's title prints it.
  const uint64_t seed = 0x5EED'0000 + static_cast<uint64_t>(op);
  RandomExtended random(seed);
  const std::vector<Extended> edges = EdgeOperands();
  MismatchLog log;
  for (int i = 0; i < testing::RandomCases; ++i) {
    auto [a, b] = RandomPair(op, random, edges);
    // Mostly nonnegative square roots, so that most of them round rather than fault.
    if (op == FloatOp::Sqrt && random.Between(0, 7) != 0) a = a.Abs();
    CheckAgainstOracle(op, a, b, log);
  }
  log.ExpectNone(std::string(OpName(op)) + ", seed " + std::to_string(seed));
}

// Test names may hold only letters, digits and underscores, so the symbols of OpName cannot serve.
// The table is indexed by the enumerator's value and must follow the order of FloatOp.
std::string OpTestName(const ::testing::TestParamInfo<FloatOp>& info) {
  static constexpr const char* Names[] = {"Add", "Sub", "Mul", "Div", "Sqrt"};
  return Names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Operations, ExtendedRandomTest, ::testing::ValuesIn(AllOps), OpTestName);

// The six comparisons against the exact order, on edges, random values, widened 64-bit reals,
// equal values and neighbours.
TEST(ExtendedOracleTest, ComparisonsAreExact) {
  MpfrRange range(testing::ExtendedFormat);
  MpNumber x(64), y(64);
  MismatchLog log;
  auto check = [&](Extended a, Extended b) {
    testing::SetFromExtended(x, a);
    testing::SetFromExtended(y, b);
    // The three arrays share one order of operators. != is taken as the negation of equality,
    // which is also true for an unordered pair, as IEEE comparison requires.
    const bool expected[] = {mpfr_less_p(x, y) != 0,    mpfr_lessequal_p(x, y) != 0,
                             mpfr_greater_p(x, y) != 0, mpfr_greaterequal_p(x, y) != 0,
                             mpfr_equal_p(x, y) != 0,   mpfr_equal_p(x, y) == 0};
    const bool got[] = {a < b, a <= b, a > b, a >= b, a == b, a != b};
    const char* names[] = {"<", "<=", ">", ">=", "==", "!="};
    for (int k = 0; k < 6; ++k) {
      log.Check(got[k] == expected[k], [&] {
        return Show(a) + ' ' + names[k] + ' ' + Show(b) + " gave " + (got[k] ? "true" : "false");
      });
    }
  };
  const std::vector<Extended> edges = EdgeOperands();
  for (Extended a : edges) {
    for (Extended b : edges) check(a, b);
  }
  RandomExtended random(0x5EED'C0DE);
  for (int i = 0; i < testing::RandomCases; ++i) {
    Extended a = random.Any();
    // Adding ~0 is subtracting 1 modulo 2^64, so the neighbour differs by one in the last place.
    // At the ends of the range the sum wraps around before it reaches Make.
    Extended neighbour = RandomExtended::Make(a.SignBit(), a.BiasedExponent(),
                                              a.Significand() + (random.Coin() ? 1 : ~uint64_t{0}));
    check(a, neighbour);
    // Equal operands are given explicitly, since random draws would hardly ever produce them, and
    // <= and >= differ from < and > only there.
    check(a, a);
    check(a, random.Any());
    check(random.FromReal64(), random.FromReal64());
    check(a, random.WithExponent(a.BiasedExponent() + random.Between(-1, 1)));
  }
  log.ExpectNone("comparisons");
}

#else

TEST(ExtendedOracleTest, EveryPairOfEdgeOperands) { GTEST_SKIP() << testing::MpfrMissing; }
// A plain test here, not a parameterized one, so that a single skip stands for all five
// operations.
TEST(ExtendedRandomTest, AgreesWithTheOracleBitForBit) { GTEST_SKIP() << testing::MpfrMissing; }
TEST(ExtendedOracleTest, ComparisonsAreExact) { GTEST_SKIP() << testing::MpfrMissing; }

#endif  // CURVES_HAVE_MPFR

}  // namespace
}  // namespace curves
