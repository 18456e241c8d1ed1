// The numeric environment as a 32-bit Windows process sees it. The system starts a process at
// 53-bit precision (control word 0x027F) and the C runtime may leave whatever it likes, so the
// 64-bit precision has to come from InitNumericEnvironment itself. And in 32-bit code a 64-bit
// real kept in an x87 register would carry 64 significant bits past its store, so the build
// keeps 64-bit reals in SSE registers; these tests catch either going wrong.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/NumericEnvironment.h"
#include "support/ExtendedPrint.h"

namespace curves {
namespace {

constexpr uint16_t SystemStartControlWord = 0x027F;  // 53-bit precision, all faults masked

void LoadControlWord(uint16_t word) { asm volatile("fldcw %0" : : "m"(word)); }

// Read at run time so that no operation below is folded by the compiler, which would round
// to 64 bits whatever the unit is set to.
volatile double Two875 = 2.875;
volatile double Five = 5.0;
volatile double One = 1.0;
volatile float Hundred = 100.0f;

Extended LevelQuotient() { return (Extended(Two875) / Extended(Five)) * Extended(Hundred); }

class Win32NumericEnvironment : public ::testing::Test {
 protected:
  void TearDown() override { InitNumericEnvironment(); }
};

TEST_F(Win32NumericEnvironment, InitFromSystemStartGivesSixtyFourBitPrecision) {
  LoadControlWord(SystemStartControlWord);
  // At 53 bits the quotient is 57.49999999999999, so the check below can tell the two apart.
  EXPECT_FALSE(LevelQuotient().SameBits(Extended(57.5)))
      << "the unit did not take the 53-bit setting; this test proves nothing";

  InitNumericEnvironment();
  // Bit 6 is reserved and reads as 1 whatever was loaded.
  EXPECT_EQ(static_cast<uint16_t>(ExtendedBackend::ReadControlWord() & ~0x0040u), DefaultControlWord);
  Extended q = LevelQuotient();
  EXPECT_TRUE(q.SameBits(Extended(57.5))) << ::testing::PrintToString(q);
  EXPECT_EQ(RoundToInt64(q), 58);
}

TEST_F(Win32NumericEnvironment, StoreIntoARealRoundsOnceMoreToFiftyThreeBits) {
  // 1 - -(2^-53 + 2^-105): 1 + 2^-53 at 64 bits, exactly 1 after the store; one rounding
  // straight to 53 bits would give 1 + 2^-52.
  volatile double tiny = -(0x1p-53 + 0x1p-105);
  Extended difference = Extended(One) - Extended(tiny);
  EXPECT_TRUE(difference.SameBits(Extended::FromFields(false, 0x3FFF, 0x8000000000000400u)))
      << ::testing::PrintToString(difference);
  double stored = NarrowToReal64(difference);
  EXPECT_EQ(BitsOf(stored), 0x3FF0000000000000u);

  // The stored value is the one used afterwards, not a wider copy left in a register.
  Extended back = Extended(stored) - Extended(One);
  EXPECT_TRUE(back.IsZero()) << ::testing::PrintToString(back);
}

}  // namespace
}  // namespace curves

#endif  // _WIN32
