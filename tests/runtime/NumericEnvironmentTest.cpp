#include "runtime/NumericEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/ExtendedOutcome.h"
#include "RandomExtended.h"
#include "runtime/Errors.h"

namespace curves {
namespace {

using testing::ExponentOfOne;
using testing::IntegerBit;
using testing::Opaque;

#if CURVES_EXTENDED_X87

// The test's own access to the unit, to spoil the settings that InitNumericEnvironment restores.
void LoadControlWord(uint16_t word) { asm volatile("fldcw %0" : : "m"(word)); }
uint16_t ReadStatusWord() {
  uint16_t word;
  asm volatile("fnstsw %0" : "=m"(word));
  return word;
}
void LoadMxcsr(uint32_t word) { asm volatile("ldmxcsr %0" : : "m"(word)); }
uint32_t ReadMxcsr() {
  uint32_t word;
  asm volatile("stmxcsr %0" : "=m"(word));
  return word;
}

// The control word as loaded: bit 6 is reserved and the unit reads it back as 1 whatever was
// loaded, so it is left out of the comparison.
uint16_t LoadedControlWord() {
  return static_cast<uint16_t>(ExtendedBackend::ReadControlWord() & ~0x0040u);
}

// Whatever a test does to the unit, the next test starts from the program's settings.
struct RestoreEnvironment {
  ~RestoreEnvironment() { InitNumericEnvironment(); }
};

using testing::Bits;

// Three sums that tell the precision and the rounding of the unit apart:
//   1 + 2^-60                  64 bits keep the 2^-60; 53 or 24 bits give 1
//   1 + (2^-64 + 2^-127)       just above halfway: to nearest or up gives 1 + 2^-63, else 1
//   -1 - (2^-64 + 2^-127)      the same below -1: to nearest or down gives -(1 + 2^-63)
struct Probe {
  Extended sums[3];
  bool operator==(const Probe& other) const {
    for (int k = 0; k < 3; ++k) {
      if (!sums[k].SameBits(other.sums[k])) return false;
    }
    return true;
  }
};

Probe RunProbe() {
  const Extended one = Opaque(1.0);
  const Extended aboveHalfUlp = Opaque(Bits(false, ExponentOfOne - 64, IntegerBit | 1));
  return {{one + Opaque(Bits(false, ExponentOfOne - 60, IntegerBit)), one + aboveHalfUlp,
           -one - aboveHalfUlp}};
}

const Probe DefaultProbe = {{Bits(false, ExponentOfOne, IntegerBit | 8),
                             Bits(false, ExponentOfOne, IntegerBit | 1),
                             Bits(true, ExponentOfOne, IntegerBit | 1)}};

TEST(NumericEnvironmentTest, InitRestoresPrecisionAndRoundingAfterAnyOtherSetting) {
  RestoreEnvironment restore;
  InitNumericEnvironment();
  EXPECT_EQ(LoadedControlWord(), DefaultControlWord);
  EXPECT_TRUE(RunProbe() == DefaultProbe);

  struct Setting {
    const char* what;
    uint16_t controlWord;  // all faults masked, so that none can trap meanwhile
  };
  const Setting others[] = {
      {"53-bit precision", 0x127F}, {"24-bit precision", 0x107F}, {"toward zero", 0x1F7F},
      {"downward", 0x177F},         {"upward", 0x1B7F},
  };
  for (const Setting& s : others) {
    LoadControlWord(s.controlWord);
    EXPECT_FALSE(RunProbe() == DefaultProbe) << s.what << " did not take effect";
    InitNumericEnvironment();
    EXPECT_EQ(LoadedControlWord(), DefaultControlWord) << "after " << s.what;
    EXPECT_TRUE(RunProbe() == DefaultProbe) << "after " << s.what;
  }
}

TEST(NumericEnvironmentTest, InitClearsTheFaultFlags) {
  RestoreEnvironment restore;
  // A masked invalid operation and an inexact one leave their flags in the status word.
  const Extended zero = Opaque(0.0);
  EXPECT_EQ(testing::RunOp(FloatOp::Div, zero, zero).fault, testing::Fault::InvalidOp);
  EXPECT_EQ(testing::RunOp(FloatOp::Div, Opaque(1.0), Opaque(3.0)).fault, testing::Fault::None);
  EXPECT_NE(ReadStatusWord() & 0x3F, 0);
  InitNumericEnvironment();
  // Flags, stack fault, error summary, condition codes and the stack top are all clear.
  EXPECT_EQ(ReadStatusWord(), 0);
}

TEST(NumericEnvironmentTest, InitGivesTheSseUnitNearestRoundingAndGradualUnderflow) {
#if !defined(__SSE__) && !defined(__x86_64__)
  GTEST_SKIP() << "built without SSE code: the SSE unit's settings are not used";
#endif
  RestoreEnvironment restore;
  LoadMxcsr(0xFFC0);  // flush-to-zero, toward zero, denormals-are-zero
  InitNumericEnvironment();
  // Round to nearest, all faults masked, neither flush-to-zero nor denormals-are-zero; the six
  // sticky flags (bits 0-5) do not matter.
  EXPECT_EQ(ReadMxcsr() & ~0x3Fu, 0x1F80u);
}

#else

// The software backend sets up no unit: there is nothing to read back.
TEST(NumericEnvironmentTest, InitRestoresPrecisionAndRoundingAfterAnyOtherSetting) {
  GTEST_SKIP() << "the software extended backend has no x87 control word to set or read back";
}
TEST(NumericEnvironmentTest, InitClearsTheFaultFlags) {
  GTEST_SKIP() << "the software extended backend keeps no fault flags";
}
TEST(NumericEnvironmentTest, InitGivesTheSseUnitNearestRoundingAndGradualUnderflow) {
  GTEST_SKIP() << "with the software extended backend InitNumericEnvironment sets no unit";
}

#endif

// Both ends of the 32-bit range, from either side.
TEST(GuardedIntegerTest, OverflowRaisesAtBothEnds) {
  enum class Step { Add, Sub };
  struct Case {
    Step step;
    int32_t a, b;
    bool overflows;
    int32_t result;
  };
  const Case cases[] = {
      {Step::Add, 999, 1, false, 1000},
      {Step::Add, INT32_MAX, 0, false, INT32_MAX},
      {Step::Add, INT32_MAX - 1, 1, false, INT32_MAX},
      {Step::Add, INT32_MAX, 1, true, 0},
      {Step::Add, 1, INT32_MAX, true, 0},
      {Step::Add, INT32_MAX, INT32_MAX, true, 0},
      {Step::Add, INT32_MIN, -1, true, 0},
      {Step::Add, INT32_MIN, INT32_MIN, true, 0},
      {Step::Add, INT32_MIN + 1, -1, false, INT32_MIN},
      {Step::Add, INT32_MIN, INT32_MAX, false, -1},
      {Step::Sub, 1000, 1, false, 999},
      {Step::Sub, INT32_MIN, 1, true, 0},  // PointCount - 1 for the most negative count
      {Step::Sub, INT32_MIN + 1, 1, false, INT32_MIN},
      {Step::Sub, INT32_MAX, -1, true, 0},
      {Step::Sub, 0, INT32_MIN, true, 0},
      {Step::Sub, -1, INT32_MIN, false, INT32_MAX},
      {Step::Sub, -2, INT32_MAX, true, 0},
      {Step::Sub, -1, INT32_MAX, false, INT32_MIN},
      {Step::Sub, INT32_MIN, INT32_MIN, false, 0},
  };
  for (const Case& c : cases) {
    const char* name = c.step == Step::Add ? " + " : " - ";
    try {
      int32_t got = c.step == Step::Add ? GuardedAdd32(c.a, c.b) : GuardedSub32(c.a, c.b);
      EXPECT_FALSE(c.overflows) << c.a << name << c.b << " gave " << got;
      EXPECT_EQ(got, c.result) << c.a << name << c.b;
    } catch (const EIntOverflow& e) {
      EXPECT_TRUE(c.overflows) << c.a << name << c.b;
      EXPECT_STREQ(e.Message(), "Integer overflow");
      EXPECT_NE(e.Address(), nullptr);
    }
  }
}

}  // namespace
}  // namespace curves
