// The software extended backend against the x87 unit (where the test runs on x86, both backends
// are built into this program whichever one Extended uses), against MPFR, and its two forms of
// the 128-bit steps against each other, on random operands drawn to hit the hard cases
// (cancellation, ties, results at the ends of the range, subnormals, special values) and on
// hand-checked tables. Each sweep prints how many operations it compared.

#include "runtime/ExtendedSoft.h"

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "RandomExtended.h"
#include "runtime/Extended.h"
#include "support/ExtendedBits.h"
#include "support/ExtendedPrint.h"
#include "support/MpfrOracle.h"

#include "support/X87Unit.h"

namespace curves {
namespace {

using Raw = SoftExtendedRaw;
using testing::ExponentOfOne;
using testing::MaxFiniteExponent;
using testing::RandomExtended;
using Soft = SoftBackendOf<soft::DefaultWide>;
using SoftPortable = SoftBackendOf<soft::PortableWide>;
#if defined(__SIZEOF_INT128__)
// The fast form, which the build may not pick (CURVES_SOFT_PORTABLE_WIDE): the portable one is
// held against it, not against whichever is the default.
using FastWide = soft::Int128Wide;
#endif

// Operations per sweep: a few seconds for the whole file by default; the long sweeps compare
// hundreds of millions of operations in all.
#ifdef CURVES_LONG_TESTS
constexpr int X87Cases = 40'000'000;
// A tenth of the count used against the x87 unit, since each oracle operation builds its own MPFR
// numbers and converts the operands and the result.
constexpr int OracleCases = 4'000'000;
#else
constexpr int X87Cases = 400'000;
constexpr int OracleCases = 40'000;
#endif

// The numeric value of an operation is added to the seed in CompareSweep, so reordering this list
// changes the operands each sweep draws. A new operation also needs a case in AllOps, Name and
// Compute, a place in Show if it gives an extended value, and an exclusion in IsBinary if it takes
// one operand.
enum class Op { Add, Sub, Mul, Div, Sqrt, ToReal64, Less, LessEqual, Equal, ToInt64 };
constexpr Op AllOps[] = {Op::Add,      Op::Sub,  Op::Mul,       Op::Div,   Op::Sqrt,
                         Op::ToReal64, Op::Less, Op::LessEqual, Op::Equal, Op::ToInt64};
// These strings also become test names. The suites that run over AllOps turn spaces and hyphens
// into underscores first, because googletest accepts only letters, digits and underscores there.
const char* Name(Op op) {
  switch (op) {
    case Op::Add: return "add";
    case Op::Sub: return "sub";
    case Op::Mul: return "mul";
    case Op::Div: return "div";
    case Op::Sqrt: return "sqrt";
    case Op::ToReal64: return "to 64-bit real";
    case Op::Less: return "less";
    case Op::LessEqual: return "less or equal";
    case Op::Equal: return "equal";
    case Op::ToInt64: return "to 64-bit integer";
  }
  return "?";
}
// Names the unary operations, so an operation not listed here counts as binary and gets a second
// operand from HardOperands::Second.
bool IsBinary(Op op) { return op != Op::Sqrt && op != Op::ToReal64 && op != Op::ToInt64; }

std::string Hex(Raw a) {
  char text[40];
  std::snprintf(text, sizeof text, "%04X:%016" PRIX64, a.signExponent, a.significand);
  return text;
}
#if defined(__SIZEOF_INT128__)
// For the comparison of the two forms of the 128-bit steps, which needs the compiler's form.
std::string Hex64(uint64_t v) {
  char text[20];
  std::snprintf(text, sizeof text, "%016" PRIX64, v);
  return text;
}
#endif

// What one operation gives, as bits: a result, a 64-bit real, an integer or a truth value.
struct Result {
  // An operation fills just one of the two members and leaves the other zero, so equality can
  // compare both without knowing which operation ran.
  Raw value{0, 0};
  uint64_t other = 0;
  // Compares bits, not numbers: +0 and -0 differ, and two NaNs are equal only if sign and payload
  // agree. A comparison of the floating-point values would miss a wrong zero sign and reject each
  // NaN.
  bool operator==(const Result& r) const {
    return value.significand == r.value.significand && value.signExponent == r.value.signExponent &&
           other == r.other;
  }
};
std::string Show(Op op, const Result& r) {
  if (op == Op::Add || op == Op::Sub || op == Op::Mul || op == Op::Div || op == Op::Sqrt) {
    return Hex(r.value);
  }
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIX64, r.other);
  return text;
}

// The same operation through any backend; operands and results travel as bit fields.
template <typename B>
Result Compute(Op op, Raw a, Raw b) {
  // Both operands are converted even for a unary operation, which then ignores y. Callers may
  // therefore pass anything as b, such as a copy of a or an empty Raw.
  const typename B::Raw x = B::FromFields(a.signExponent, a.significand);
  const typename B::Raw y = B::FromFields(b.signExponent, b.significand);
  auto pack = [](typename B::Raw v) {
    return Result{{B::Significand(v), B::SignAndExponent(v)}, 0};
  };
  switch (op) {
    case Op::Add: return pack(B::Add(x, y));
    case Op::Sub: return pack(B::Sub(x, y));
    case Op::Mul: return pack(B::Mul(x, y));
    case Op::Div: return pack(B::Div(x, y));
    case Op::Sqrt: return pack(B::Sqrt(x));
    // The double travels as its bit pattern, so the sign of a zero and the payload of a NaN take
    // part in the comparison.
    case Op::ToReal64: return {{0, 0}, std::bit_cast<uint64_t>(B::ToReal64(x))};
    case Op::Less: return {{0, 0}, B::Less(x, y) ? 1u : 0u};
    case Op::LessEqual: return {{0, 0}, B::LessEqual(x, y) ? 1u : 0u};
    case Op::Equal: return {{0, 0}, B::Equal(x, y) ? 1u : 0u};
    case Op::ToInt64: return {{0, 0}, static_cast<uint64_t>(B::ToInt64(x))};
  }
  return {};
}

// Operands that make the hard cases common.
class HardOperands {
 public:
  explicit HardOperands(uint64_t seed) : random_(seed) {}

  // A special value or a boundary of the format.
  Raw Special() {
    // Significand first, then the exponent field. The entries are positive because the sign is
    // flipped at random after the pick.
    static constexpr Raw table[] = {
        {0, 0},                                      // +0
        {IntegerBit, 0x7FFF},                        // +inf
        {IntegerBit | (uint64_t{1} << 62), 0x7FFF},  // a quiet NaN
        {IntegerBit | 1, 0x7FFF},                    // a signalling NaN
        {IntegerBit | (uint64_t{3} << 61) | 77, 0x7FFF},
        {1, 0},                                      // smallest subnormal
        {~IntegerBit, 0},                            // largest subnormal
        {IntegerBit, 1},                             // smallest normal
        {~uint64_t{0}, 0x7FFE},                      // largest finite
        {IntegerBit, 0x7FFE},
        {IntegerBit, 0x3FFF},                        // 1
        {~uint64_t{0}, 0x3FFE},                      // just below 1
        {IntegerBit | 1, 0x3FFF},                    // just above 1
        {IntegerBit, 0x3FFF + 63},                   // 2^63
        {~uint64_t{0}, 0x3FFF + 62},                 // 2^63 - 1
        {IntegerBit, 0x3FFF + 1023},                 // 2^1023
        {~uint64_t{0}, 0x3FFF + 1023},               // above the largest 64-bit real
        {0xFFFFFFFFFFFFF800, 0x3FFF + 1023},         // the largest 64-bit real
        {0xFFFFFFFFFFFFFC00, 0x3FFF + 1023},         // halfway to 2^1024
        {IntegerBit, 0x3FFF - 1074},                 // the smallest 64-bit subnormal
        {IntegerBit, 0x3FFF - 1075},                 // half of it
        {IntegerBit | 1, 0x3FFF - 1075},
    };
    Raw r = table[random_.Bits() % std::size(table)];
    if (random_.Coin()) r.signExponent ^= Extended::SignMask;
    return r;
  }

  // A significand with patterns at the rounding positions.
  uint64_t Significand() {
    // Each branch leaves bit 63 set, as a normal number needs, and WithExponent relies on it. The
    // shift of all ones stops at 63 for that reason: 0 gives 64 ones, 63 gives the integer bit
    // alone. Half of the draws fall to the default and are plain random significands.
    switch (random_.Bits() % 8) {
      case 0: return IntegerBit | (random_.Bits() >> random_.Between(1, 63));   // few low bits
      case 1: return ~uint64_t{0} << random_.Between(0, 63);                     // ones then zeros
      case 2: return ~uint64_t{0} - (random_.Bits() & 0xFF);                     // nearly all ones
      case 3: return IntegerBit | (uint64_t{1} << random_.Between(0, 62));      // a tie maker
      default: return random_.Significand() | IntegerBit;
    }
  }

  // Takes a biased exponent that may lie outside the format, so callers can aim past either end
  // without checking. Too large a value is clamped to the largest finite field; zero or less gives
  // a subnormal. Infinities and NaNs come from Special instead.
  Raw WithExponent(int64_t exponent) {
    if (exponent > MaxFiniteExponent) exponent = MaxFiniteExponent;
    uint64_t s = Significand();
    if (exponent <= 0) {
      // A subnormal: shift the normal significand down as if the exponent went below 1.
      const int64_t shift = 1 - exponent;
      // For exponent -3 the shift is 4, so a significand of 2^63 becomes 2^59 under field 0, which
      // has the same value as 2^63 at exponent -3. From exponent -63 down the shift would be 64 or
      // more, which C++ leaves undefined, so random low bits are drawn instead; they may be zero.
      s = shift >= 64 ? (random_.Bits() >> random_.Between(1, 63)) & ~IntegerBit : s >> shift;
      exponent = 0;
    }
    return {s, static_cast<uint16_t>((random_.Coin() ? Extended::SignMask : 0u) |
                                     static_cast<uint16_t>(exponent))};
  }

  // One operand, or the second one of a pair chosen so that `op` is hard with `a`.
  Raw First(Op op) {
    // Of 16 equal chances, one gives a special value and one an exponent near zero. Conversions
    // then use their own ranges; for the rest, four chances go to the top of the range and ten to
    // the whole of it.
    const uint64_t kind = random_.Bits() % 16;
    if (kind == 0) return Special();
    if (kind == 1) return WithExponent(random_.Between(-70, 70));  // subnormals and their edge
    if (op == Op::ToReal64) {
      // Around the ends of the 64-bit real's range and its subnormals.
      const int64_t centre = random_.Coin() ? ExponentOfOne + 1023 : ExponentOfOne - 1022;
      return WithExponent(centre + random_.Between(-60, 60));
    }
    if (op == Op::ToInt64) {
      // From a quarter up to just below 2^63. The values below 1 become zeros in Integral, and the
      // top of the range fills all 63 magnitude bits of the integer.
      return WithExponent(ExponentOfOne + random_.Between(-2, 62));
    }
    if (kind < 6) return WithExponent(random_.Between(MaxFiniteExponent - 70, MaxFiniteExponent));
    return WithExponent(random_.Between(0, MaxFiniteExponent));
  }
  Raw Second(Op op, Raw a) {
    const uint64_t kind = random_.Bits() % 16;
    if (kind == 0) return Special();
    const int64_t ea = a.signExponent & Extended::ExponentMask;
    switch (op) {
      case Op::Add:
      case Op::Sub:
      case Op::Less:
      case Op::LessEqual:
      case Op::Equal:
        // Kind 0 has already returned, so this is kinds 1 to 3. Kind 3 also flips one of the low
        // six bits, so an effective subtraction cancels almost everything and leaves 1 to 32 units
        // of the last place.
        if (kind < 4) {  // the same value or its negation: exact zeros, equal comparisons
          Raw b = a;
          if (random_.Coin()) b.signExponent ^= Extended::SignMask;
          if (kind == 3) b.significand ^= uint64_t{1} << random_.Between(0, 5);
          return b;
        }
        // A distance of up to 70 exceeds the 64 bits of a significand, so the smaller operand may
        // lie wholly below the larger one's last bit and affect the result through rounding alone.
        return WithExponent(ea + random_.Between(-70, 70));  // cancellation and alignment
      case Op::Mul:
        // The product near overflow, near the subnormals, or anywhere.
        if (kind < 6)
          return WithExponent(MaxFiniteExponent - ea + ExponentOfOne + random_.Between(-3, 1));
        // Puts the product's field between -66 and 3. Half the smallest subnormal corresponds to
        // field -63, so this covers results that vanish, results rounded among the subnormals and
        // the first normal numbers.
        if (kind < 11) return WithExponent(ExponentOfOne - ea + random_.Between(-66, 3));
        return WithExponent(ExponentOfOne + random_.Between(-200, 200));
      case Op::Div:
        // The quotient's field is about ea - eb plus the field of 1, so the offsets have the
        // opposite sense to those of the product: -1 aims one above the largest finite field and 3
        // aims three below it.
        if (kind < 6)
          return WithExponent(ea - MaxFiniteExponent + ExponentOfOne + random_.Between(-1, 3));
        if (kind < 11) return WithExponent(ea + random_.Between(-3, 66));
        if (kind < 13) {  // a divisor that divides exactly
          Raw b = WithExponent(ExponentOfOne + random_.Between(-10, 10));
          b.significand = IntegerBit | (uint64_t{1} << random_.Between(0, 62));
          return b;
        }
        return WithExponent(ExponentOfOne + random_.Between(-200, 200));
      // Reached by unary operations only, for which CompareSweep does not call this.
      default:
        return a;
    }
  }

  RandomExtended& Random() { return random_; }

 private:
  static constexpr uint64_t IntegerBit = Extended::IntegerBit;
  RandomExtended random_;
};

using testing::MismatchLog;

// Prints the counts whether or not the sweep passed, so a run that compared fewer operations than
// expected can be seen in the output.
void Report(const char* against, const char* what, const MismatchLog& log) {
  std::printf("[ soft vs %s ] %-17s %10d compared, %d mismatches\n", against, what, log.Compared(),
              log.Count());
  log.ExpectNone(std::string(what) + " vs " + against);
}

// The ToInt64 operand must be an integer of magnitude below 2^63, as RoundToInt64 gives it: the
// operands are cut to one first.
Raw Integral(Raw a) {
  const int e = a.signExponent & Extended::ExponentMask;
  // Infinities and NaNs have the top exponent field and land here as well. They and all values of
  // magnitude 2^63 or more are replaced by +2^62, whatever their sign.
  if (e >= ExponentOfOne + 63)
    return {uint64_t{1} << 63, static_cast<uint16_t>(ExponentOfOne + 62)};
  // Magnitudes below 1, subnormals included, become a zero that keeps its sign.
  if (e < ExponentOfOne)
    return {0, static_cast<uint16_t>(a.signExponent & Extended::SignMask)};
  // The number of significand bits below the units place, from 63 for values in [1, 2) down to 1
  // just below 2^63, so the shift stays defined. For 2.5 the significand is 0xA000000000000000 and
  // 62 bits are cleared, which leaves 0x8000000000000000, or 2.
  const int fraction = ExponentOfOne + 63 - e;
  if (fraction > 0) a.significand &= ~uint64_t{0} << fraction;
  return a;
}
// `Mine` against `Other` on hard random operands of `op`; `against` names `Other` in a report.
template <typename Other, typename Mine = Soft>
void CompareSweep(const char* against, Op op, int cases, uint64_t seed) {
  // Each operation starts from its own seed, so one sweep can be run alone and still draw the
  // operands it gets in the full run.
  HardOperands operands(seed + static_cast<uint64_t>(op));
  MismatchLog log;
  for (int i = 0; i < cases; ++i) {
    Raw a = operands.First(op);
    Raw b = IsBinary(op) ? operands.Second(op, a) : a;
    // Must come before both computations, so that the two backends and the failure message see the
    // same integral operand.
    if (op == Op::ToInt64) a = Integral(a);
    const Result got = Compute<Mine>(op, a, b);
    const Result expected = Compute<Other>(op, a, b);
    log.Check(got == expected, [&] {
      return std::string(Name(op)) + " " + Hex(a) + (IsBinary(op) ? ", " + Hex(b) : "") +
             ": software " + Show(op, got) + ", " + against + " " + Show(op, expected);
    });
  }
  Report(against, Name(op), log);
}

#if CURVES_TEST_X87

class SoftVsX87Test : public ::testing::TestWithParam<Op> {
 protected:
  // Needed before each sweep because the unit's precision and rounding mode decide the expected
  // bits; at a lower precision setting they would not be those of a 64-bit significand.
  void SetUp() override { X87Backend::InitUnit(); }  // 64-bit precision, to nearest
};

TEST_P(SoftVsX87Test, RandomHardOperandsGiveTheSameBits) {
  CompareSweep<X87Backend>("x87", GetParam(), X87Cases, 0x5EED0000);
}

INSTANTIATE_TEST_SUITE_P(AllOps, SoftVsX87Test, ::testing::ValuesIn(AllOps),
                         [](const ::testing::TestParamInfo<Op>& param) {
                           std::string name = Name(param.param);
                           for (char& c : name) {
                             if (c == ' ' || c == '-') c = '_';
                           }
                           return name;
                         });

// The rules for NaN operands that the software backend copies from the unit, case by case.
TEST(SoftVsX87Test, NaNOperandsPropagateAsOnTheUnit) {
  // This is a plain TEST, which does not use the fixture of the same name, so the unit has to be
  // set up here.
  X87Backend::InitUnit();
  // Quiet and signalling NaNs of both signs; bit 62 tells them apart. The first two differ in sign
  // alone, so comparing significands cannot decide which of them is propagated.
  const Raw nans[] = {{0xC000000000000000, 0x7FFF}, {0xC000000000000000, 0xFFFF},
                      {0x8000000000000001, 0x7FFF}, {0xC000000000000001, 0xFFFF},
                      {0xE000000000000000, 0x7FFF}, {0xA000000000000000, 0xFFFF}};
  const Raw others[] = {{0x8000000000000000, 0x3FFF}, {0, 0x8000}, {0x8000000000000000, 0x7FFF}};
  MismatchLog log;
  // The operations that can return a NaN. Comparisons give a truth value, and ToInt64 takes only
  // integers.
  for (Op op : {Op::Add, Op::Sub, Op::Mul, Op::Div, Op::Sqrt, Op::ToReal64}) {
    auto check = [&](Raw a, Raw b) {
      const Result got = Compute<Soft>(op, a, b), expected = Compute<X87Backend>(op, a, b);
      log.Check(got == expected, [&] {
        return std::string(Name(op)) + " " + Hex(a) + ", " + Hex(b) + ": software " +
               Show(op, got) + ", x87 " + Show(op, expected);
      });
    };
    for (Raw a : nans) {
      // Includes each NaN paired with itself and both orders of every pair. With the other
      // operands below, that makes 36 + 36 = 72 checks for each operation.
      for (Raw b : nans) check(a, b);
      for (Raw b : others) {
        check(a, b);
        check(b, a);
      }
    }
  }
  Report("x87", "NaN operands", log);
}

#else

// Has the name of the x86 sweep, so a run on another target reports it as skipped instead of
// leaving it out.
TEST(SoftVsX87Test, RandomHardOperandsGiveTheSameBits) {
  GTEST_SKIP() << "no x87 unit on this target: the software backend is checked against MPFR";
}

#endif

// The two forms of the 128-bit steps give the same results, operation by operation.
class PortableWideTest : public ::testing::TestWithParam<Op> {};

TEST_P(PortableWideTest, GivesTheSameBitsAsTheFastForm) {
#if defined(__SIZEOF_INT128__)
  CompareSweep<SoftPortable, SoftBackendOf<FastWide>>(soft::PortableWide::Name, GetParam(),
                                                      X87Cases / 4, 0x9A7E0000);
#else
  GTEST_SKIP() << "the compiler has no 128-bit integer: the portable form is the only one";
#endif
}

INSTANTIATE_TEST_SUITE_P(Arithmetic, PortableWideTest,
                         ::testing::Values(Op::Add, Op::Sub, Op::Mul, Op::Div, Op::Sqrt),
                         [](const ::testing::TestParamInfo<Op>& param) {
                           return std::string(Name(param.param));
                         });

TEST(PortableWideTest, ProductsAndQuotientsMatchTheFastForm) {
#if !defined(__SIZEOF_INT128__)
  GTEST_SKIP() << "the compiler has no 128-bit integer: the portable form is the only one";
#else
  RandomExtended random(0xD1F1DE);
  MismatchLog log;
  for (int i = 0; i < X87Cases; ++i) {
    uint64_t a = random.Bits() >> random.Between(0, 63), b = random.Bits() >> random.Between(0, 63);
    if (random.Coin()) a = ~a;
    const soft::U128 p = soft::PortableWide::Mul64(a, b), q = FastWide::Mul64(a, b);
    log.Check(p.hi == q.hi && p.lo == q.lo, [&] {
      return Hex64(a) + " * " + Hex64(b) + ": portable " + Hex64(p.hi) + ":" + Hex64(p.lo) +
             ", fast " + Hex64(q.hi) + ":" + Hex64(q.lo);
    });
    // A quotient that fits: hi < d.
    uint64_t d = random.Bits() >> random.Between(0, 63);
    if (d == 0) d = 1;
    const uint64_t hi = random.Coin() ? d - 1 - (random.Bits() % d) : random.Bits() % d;
    const uint64_t lo = random.Bits();
    uint64_t r1, r2;
    const uint64_t q1 = soft::PortableWide::Div128By64(hi, lo, d, &r1);
    const uint64_t q2 = FastWide::Div128By64(hi, lo, d, &r2);
    log.Check(q1 == q2 && r1 == r2, [&] {
      return Hex64(hi) + ":" + Hex64(lo) + " / " + Hex64(d) + ": portable " + Hex64(q1) + " r " +
             Hex64(r1) + ", fast " + Hex64(q2) + " r " + Hex64(r2);
    });
  }
  std::printf("[ %s vs %s ] %d compared, %d mismatches\n", soft::PortableWide::Name, FastWide::Name,
              log.Compared(), log.Count());
  log.ExpectNone("the 128-bit steps");
#endif
}

#ifdef CURVES_HAVE_MPFR

// MPFR's correctly rounded result of the extended format.
struct MpfrBackend {
  using Raw = SoftExtendedRaw;
  // The operands stay bit fields until an operation loads them into MPFR numbers, so Compute can
  // treat this type like any other backend.
  static Raw FromFields(uint16_t se, uint64_t s) { return {s, se}; }
  static uint64_t Significand(Raw a) { return a.significand; }
  static uint16_t SignAndExponent(Raw a) { return a.signExponent; }

  template <typename F>
  static Raw Binary(Raw a, Raw b, F f) {
    // MPFR's exponent range is a global setting, so the guard has to live until the result has
    // been finished and converted back.
    testing::MpfrRange range(testing::ExtendedFormat);
    testing::MpNumber x(64), y(64), r(64);
    testing::SetFromExtended(x, ToExtended(a));
    testing::SetFromExtended(y, ToExtended(b));
    // The value f returns is MPFR's ternary value, which tells on which side of the exact result r
    // was rounded. It is passed on because cutting a tiny result to a subnormal's shorter
    // precision without it could round twice.
    testing::Finish(r, f(r.get(), x.get(), y.get()));
    Raw result = FromExtended(testing::ToExtended(r));
    // A NaN result: the unit's rules (the default NaN, or the operand's made quiet) are not
    // MPFR's; those are checked against the unit and in the table. Here only its class counts.
    if (Soft::IsNaN(result)) result = Soft::DefaultNaN();
    return result;
  }
  static Raw Add(Raw a, Raw b) { return Binary(a, b, [](auto r, auto x, auto y) { return mpfr_add(r, x, y, MPFR_RNDN); }); }
  static Raw Sub(Raw a, Raw b) { return Binary(a, b, [](auto r, auto x, auto y) { return mpfr_sub(r, x, y, MPFR_RNDN); }); }
  static Raw Mul(Raw a, Raw b) { return Binary(a, b, [](auto r, auto x, auto y) { return mpfr_mul(r, x, y, MPFR_RNDN); }); }
  static Raw Div(Raw a, Raw b) { return Binary(a, b, [](auto r, auto x, auto y) { return mpfr_div(r, x, y, MPFR_RNDN); }); }
  // Reuses Binary by passing the operand twice and ignoring the second copy.
  static Raw Sqrt(Raw a) { return Binary(a, a, [](auto r, auto x, auto) { return mpfr_sqrt(r, x, MPFR_RNDN); }); }
  static double ToReal64(Raw a) {
    testing::MpfrRange range(testing::Real64Format);
    testing::MpNumber x(64), r(53);
    {
      // An extended operand can lie far outside the 64-bit real's range, so it is loaded under the
      // wider one. The inner scope ends before the rounding, which must obey the narrower limits
      // to overflow or become subnormal where a double does.
      testing::MpfrRange wide(testing::ExtendedFormat);
      testing::SetFromExtended(x, ToExtended(a));
    }
    testing::Finish(r, mpfr_set(r, x, MPFR_RNDN));
    const double d = mpfr_get_d(r, MPFR_RNDN);
    return d != d ? __builtin_nan("") : d;  // a NaN's bits are the unit's business
  }
  static bool Less(Raw a, Raw b) { return Compare(a, b) < 0; }
  static bool LessEqual(Raw a, Raw b) { return Compare(a, b) <= 0; }
  static bool Equal(Raw a, Raw b) { return Compare(a, b) == 0; }
  static int64_t ToInt64(Raw a) {
    testing::MpNumber x(64);
    testing::SetFromExtended(x, ToExtended(a));
    // Integral has already removed the fraction and bounded the magnitude, so rounding toward zero
    // changes nothing and the value fits.
    return static_cast<int64_t>(mpfr_get_sj(x, MPFR_RNDZ));
  }

 private:
  static Extended ToExtended(Raw a) {
    return testing::Bits((a.signExponent & Extended::SignMask) != 0,
                         a.signExponent & Extended::ExponentMask, a.significand);
  }
  static Raw FromExtended(Extended e) {
    return {e.Significand(), static_cast<uint16_t>((e.SignBit() ? Extended::SignMask : 0) |
                                                   e.BiasedExponent())};
  }
  // -1, 0, 1, or 2 when unordered.
  static int Compare(Raw a, Raw b) {
    testing::MpNumber x(64), y(64);
    testing::SetFromExtended(x, ToExtended(a));
    testing::SetFromExtended(y, ToExtended(b));
    // Must be asked first: mpfr_cmp returns 0 when an operand is a NaN, which would read as equal.
    // The 2 makes Less, LessEqual and Equal all false, since it is neither below nor equal to
    // zero.
    if (mpfr_unordered_p(x, y)) return 2;
    return mpfr_cmp(x, y) < 0 ? -1 : mpfr_cmp(x, y) > 0 ? 1 : 0;
  }
};

// The software backend's NaN results, reduced to their class as MpfrBackend gives them.
template <typename B>
struct NaNAsClass : B {
  using Raw = typename B::Raw;
  static Raw Fix(Raw r) { return B::IsNaN(r) ? B::DefaultNaN() : r; }
  static Raw Add(Raw a, Raw b) { return Fix(B::Add(a, b)); }
  static Raw Sub(Raw a, Raw b) { return Fix(B::Sub(a, b)); }
  static Raw Mul(Raw a, Raw b) { return Fix(B::Mul(a, b)); }
  static Raw Div(Raw a, Raw b) { return Fix(B::Div(a, b)); }
  static Raw Sqrt(Raw a) { return Fix(B::Sqrt(a)); }
  static double ToReal64(Raw a) {
    const double d = B::ToReal64(a);
    return d != d ? __builtin_nan("") : d;
  }
};

class SoftVsMpfrTest : public ::testing::TestWithParam<Op> {};

TEST_P(SoftVsMpfrTest, RandomHardOperandsGiveTheCorrectlyRoundedBits) {
  // Only the software side needs the wrapper, because MpfrBackend replaces its NaNs itself. Which
  // NaN comes out is therefore not tested here, only that one does.
  CompareSweep<MpfrBackend, NaNAsClass<Soft>>("MPFR", GetParam(), OracleCases, 0x0C1E0000);
}

INSTANTIATE_TEST_SUITE_P(AllOps, SoftVsMpfrTest, ::testing::ValuesIn(AllOps),
                         [](const ::testing::TestParamInfo<Op>& param) {
                           std::string name = Name(param.param);
                           for (char& c : name) {
                             if (c == ' ' || c == '-') c = '_';
                           }
                           return name;
                         });

#else

TEST(SoftVsMpfrTest, RandomHardOperandsGiveTheCorrectlyRoundedBits) {
  GTEST_SKIP() << testing::MpfrMissing;
}

#endif

// Hand-checked results, independent of any other implementation.
TEST(SoftBackendTest, HandCheckedEdgeResults) {
  constexpr uint64_t I = uint64_t{1} << 63;
  struct Case {
    const char* what;
    Op op;
    Raw a, b, result;
  };
  // Significand first: three is 1.5 * 2, with bits 63 and 62 set under the field of 2. The default
  // NaN has the same significand but the top exponent field and the sign set.
  const Raw one{I, 0x3FFF}, two{I, 0x4000}, three{I | (I >> 1), 0x4000};
  const Raw defaultNaN{I | (I >> 1), 0xFFFF};
  // Field 0x3FFF + k stands for a factor 2^k. So 9 = 1.125 * 2^3 is I | (I >> 3) with 0x4002. The
  // root of the smallest subnormal 2^-16445 is sqrt(2) * 2^-8223, hence the same significand as
  // sqrt(2).
  const Case cases[] = {
      {"1 + 2^-64: a tie, down to the even 1", Op::Add, one, {I, 0x3FFF - 64}, one},
      {"(1 + 2^-63) + 2^-64: a tie, up to 1 + 2^-62", Op::Add, {I | 1, 0x3FFF}, {I, 0x3FFF - 64},
       {I | 2, 0x3FFF}},
      {"1 - 1: +0", Op::Sub, one, one, {0, 0}},
      {"-1 + 1: +0", Op::Add, {I, 0xBFFF}, one, {0, 0}},
      {"-0 + -0: -0", Op::Add, {0, 0x8000}, {0, 0x8000}, {0, 0x8000}},
      {"-0 - +0: -0", Op::Sub, {0, 0x8000}, {0, 0}, {0, 0x8000}},
      {"2 - (2 - 2^-63 ulp): exact", Op::Sub, two, {~uint64_t{0}, 0x3FFF}, {I, 0x3FFF - 63}},
      {"largest + largest: +inf", Op::Add, {~uint64_t{0}, 0x7FFE}, {~uint64_t{0}, 0x7FFE},
       {I, 0x7FFF}},
      {"largest + half an ulp: a tie, down (even)", Op::Add, {~uint64_t{0} - 1, 0x7FFE},
       {I, 0x7FFE - 64}, {~uint64_t{0} - 1, 0x7FFE}},
      {"largest + half an ulp of the odd largest: +inf", Op::Add, {~uint64_t{0}, 0x7FFE},
       {I, 0x7FFE - 64}, {I, 0x7FFF}},
      {"smallest normal - smallest subnormal: the largest subnormal", Op::Sub, {I, 1}, {1, 0},
       {~I, 0}},
      {"largest subnormal + smallest subnormal: the smallest normal", Op::Add, {~I, 0}, {1, 0},
       {I, 1}},
      {"inf - inf: the default NaN", Op::Sub, {I, 0x7FFF}, {I, 0x7FFF}, defaultNaN},
      {"3 * 3 = 9", Op::Mul, three, three, {I | (I >> 3), 0x4002}},
      {"smallest subnormal * 0.5: a tie, to +0", Op::Mul, {1, 0}, {I, 0x3FFE}, {0, 0}},
      {"smallest subnormal * 1.5: a tie, to 2 (even)", Op::Mul, {1, 0}, {I | (I >> 1), 0x3FFF},
       {2, 0}},
      {"largest subnormal * (1 + 2^-63): to the smallest normal", Op::Mul, {~I, 0}, {I | 1, 0x3FFF},
       {I, 1}},
      {"2^16383 * 2: +inf", Op::Mul, {I, 0x7FFE}, two, {I, 0x7FFF}},
      {"0 * inf: the default NaN", Op::Mul, {0, 0}, {I, 0x7FFF}, defaultNaN},
      {"-0 * 5: -0", Op::Mul, {0, 0x8000}, {I | (I >> 2), 0x4001}, {0, 0x8000}},
      {"1 / 3", Op::Div, one, three, {0xAAAAAAAAAAAAAAAB, 0x3FFD}},
      {"2 / 3", Op::Div, two, three, {0xAAAAAAAAAAAAAAAB, 0x3FFE}},
      {"1 / 0: +inf", Op::Div, one, {0, 0}, {I, 0x7FFF}},
      {"1 / -0: -inf", Op::Div, one, {0, 0x8000}, {I, 0xFFFF}},
      {"0 / 0: the default NaN", Op::Div, {0, 0}, {0, 0}, defaultNaN},
      {"inf / inf: the default NaN", Op::Div, {I, 0x7FFF}, {I, 0x7FFF}, defaultNaN},
      {"1 / inf: +0", Op::Div, one, {I, 0x7FFF}, {0, 0}},
      {"smallest normal / 2: exact subnormal", Op::Div, {I, 1}, two, {I >> 1, 0}},
      {"largest / 0.5: +inf", Op::Div, {~uint64_t{0}, 0x7FFE}, {I, 0x3FFE}, {I, 0x7FFF}},
      {"sqrt(2)", Op::Sqrt, two, two, {0xB504F333F9DE6484, 0x3FFF}},
      {"sqrt(4) = 2", Op::Sqrt, {I, 0x4001}, {}, two},
      {"sqrt(-0) = -0", Op::Sqrt, {0, 0x8000}, {}, {0, 0x8000}},
      {"sqrt(-1): the default NaN", Op::Sqrt, {I, 0xBFFF}, {}, defaultNaN},
      {"sqrt(+inf) = +inf", Op::Sqrt, {I, 0x7FFF}, {}, {I, 0x7FFF}},
      {"sqrt(smallest subnormal) = 2^-8222.5", Op::Sqrt, {1, 0}, {},
       {0xB504F333F9DE6484, static_cast<uint16_t>(0x3FFF - 8223)}},
  };
  // The table holds arithmetic operations only, so comparing the value member is enough. Both
  // forms of the 128-bit steps must give the tabled bits, which catches an error that they share
  // and the sweep between them cannot see.
  for (const Case& c : cases) {
    const Result got = Compute<Soft>(c.op, c.a, c.b);
    EXPECT_EQ(Hex(got.value), Hex(c.result)) << c.what;
    const Result portable = Compute<SoftPortable>(c.op, c.a, c.b);
    EXPECT_EQ(Hex(portable.value), Hex(c.result)) << c.what << " (portable 128-bit steps)";
  }
}

TEST(SoftBackendTest, HandCheckedConversions) {
  constexpr uint64_t I = uint64_t{1} << 63;
  struct Case {
    const char* what;
    Raw a;
    double narrowed;
  };
  // A double keeps 52 bits after the leading one, so I >> 53 is half a unit at 1. In the third row
  // 1 + 3 * 2^-53 lies midway between 1 + 2^-52, whose last bit is odd, and 1 + 2^-51, which is
  // even and wins.
  const Case cases[] = {
      {"1", {I, 0x3FFF}, 1.0},
      {"1 + 2^-53: a tie, to 1", {I | (I >> 53), 0x3FFF}, 1.0},
      {"1 + 3 * 2^-53: a tie, up to 1 + 2^-51", {I | (I >> 53) | (I >> 52), 0x3FFF},
       1.0 + 0x1p-51},
      {"2^1024 - 2^970: to +inf", {0xFFFFFFFFFFFFFC00, 0x3FFF + 1023}, __builtin_inf()},
      {"just below that: the largest", {0xFFFFFFFFFFFFFBFF, 0x3FFF + 1023}, 0x1.fffffffffffffp1023},
      {"2^-1075: a tie, to +0", {I, 0x3FFF - 1075}, 0.0},
      {"just above 2^-1075: up to 2^-1074", {I | 1, 0x3FFF - 1075}, 0x1p-1074},
      {"3 * 2^-1075: a tie, up to 2^-1073", {I | (I >> 1), 0x3FFF - 1074}, 0x1p-1073},
      {"-2^-1022 (1 - 2^-64): to -2^-1022", {~uint64_t{0}, 0x3FFF - 1023}, -0x1p-1022},
      {"extended subnormal: to +0", {1, 0}, 0.0},
  };
  for (const Case& c : cases) {
    Raw a = c.a;
    // The label is part of the input: one that starts with a minus sign makes the operand
    // negative. A minus further on, as in 2^-1075, does not count, because strchr finds the first
    // one and it must be at the start.
    if (std::strchr(c.what, '-') == c.what) a.signExponent |= 0x8000;
    EXPECT_EQ(std::bit_cast<uint64_t>(Soft::ToReal64(a)), std::bit_cast<uint64_t>(c.narrowed))
        << c.what;
  }
  // Widening is exact, for the 64-bit real's boundaries and integers.
  const double reals[] = {0x1p-1074, 0x1.fffffffffffffp-1023, 0x1p-1022, 0x1.fffffffffffffp1023,
                          -0.0, 1.0 / 3.0, -12345.625};
  for (double d : reals) {
    // The round trip alone would not notice an error that both conversions make and undo, so the
    // lines after this loop check some widened values directly.
    EXPECT_EQ(std::bit_cast<uint64_t>(Soft::ToReal64(Soft::FromDouble(d))),
              std::bit_cast<uint64_t>(d))
        << d;
  }
  // A subnormal double becomes a normal extended number: its leading bit moves up to the integer
  // bit and the exponent field drops to match.
  EXPECT_EQ(Hex(Soft::FromDouble(0x1p-1074)), Hex({I, 0x3FFF - 1074}));
  // The magnitude 2^63 has no positive int64_t, so a plain negation would overflow. It is not
  // converted back below, because ToInt64 is given magnitudes under 2^63.
  EXPECT_EQ(Hex(Soft::FromInt64(INT64_MIN)), Hex({I, 0xBFFF + 63}));
  EXPECT_EQ(Hex(Soft::FromInt64(-3)), Hex({I | (I >> 1), 0xC000}));
  // The largest integer needs 63 bits and the significand holds 64, so the conversion is exact
  // both ways.
  EXPECT_EQ(Soft::ToInt64(Soft::FromInt64(INT64_MAX)), INT64_MAX);
  EXPECT_EQ(Soft::ToInt64(Soft::FromInt64(-INT64_MAX)), -INT64_MAX);
  // Evaluated during compilation, so the build fails if FromDouble stops being usable in constant
  // expressions. 0.5 is 2^-1, one below the field of 1.
  static_assert(Soft::FromDouble(0.5).signExponent == 0x3FFE, "constexpr widening");
}

}  // namespace
}  // namespace curves
