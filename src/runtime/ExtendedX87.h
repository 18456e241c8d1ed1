#pragma once
// Extended real backed by the x87 unit's 80-bit format: 64-bit significand with an explicit
// integer bit, 15-bit exponent (bias 16383). The unit rounds every result to the precision
// and rounding set in its control word, which InitNumericEnvironment fixes at 64 bits and
// to nearest; so each operation here is exactly one rounding to the extended format.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && LDBL_MIN_EXP == -16381,
              "long double is not the x87 80-bit extended format on this build; "
              "the x87 backend cannot give the required 64-bit significand");

namespace curves {

struct X87Backend {
  using Raw = long double;
  static constexpr const char* Name = "x87";

  static Raw Add(Raw a, Raw b) { return a + b; }
  static Raw Sub(Raw a, Raw b) { return a - b; }
  static Raw Mul(Raw a, Raw b) { return a * b; }
  static Raw Div(Raw a, Raw b) { return a / b; }
  // The unit's own square root, one rounding; written out, as the compiler's would call the
  // math library for a negative operand (to set errno), and so load it at every start-up.
  static Raw Sqrt(Raw a) {
    Raw root;
    asm("fsqrt" : "=t"(root) : "0"(a));
    return root;
  }

  // The store rounds once, from the 64-bit significand to 53, to nearest.
  static double ToReal64(Raw a) { return static_cast<double>(a); }
  // An integral value of magnitude below 2^63 (a fraction would be cut off).
  static int64_t ToInt64(Raw a) { return static_cast<int64_t>(a); }
  // The nearest integer, ties to even: the unit's own conversion under the control word's
  // rounding to nearest, one rounding. Only for a finite value below 2^63 - 0.5 in magnitude,
  // whose result lies in the 64-bit range.
  static int64_t ToInt64Nearest(Raw a) {
    int64_t r;
    asm("fistpll %0" : "=m"(r) : "t"(a) : "st");
    return r;
  }

  // Exact widenings.
  static constexpr Raw FromDouble(double value) { return value; }
  static constexpr Raw FromFloat(float value) { return value; }
  static constexpr Raw FromInt32(int32_t value) { return value; }
  static constexpr Raw FromInt64(int64_t value) { return static_cast<Raw>(value); }

  static Raw Negate(Raw a) { return -a; }
  static bool IsZero(Raw a) { return a == 0; }
  static bool Less(Raw a, Raw b) { return a < b; }
  static bool LessEqual(Raw a, Raw b) { return a <= b; }
  static bool Equal(Raw a, Raw b) { return a == b; }

  static bool IsNaN(Raw a) { return __builtin_isnan(a); }
  static bool IsInf(Raw a) { return __builtin_isinf(a); }
  static bool IsFinite(Raw a) { return __builtin_isfinite(a); }
  // The test after each operation: whether the unit's sticky invalid, zero-divide or overflow
  // flag is set. Every fault of an operation sets its flag (an invalid operation, a finite
  // nonzero value over zero, a rounded result beyond the format), so a fault is never missed;
  // the flags stay set until InitNumericEnvironment, so a flag set earlier, by a fault of a
  // test or by an operation the compiler placed before this one, leads only to the values'
  // own classification (CheckFloatResult returns for a finite result). The result is an input
  // of the read: it is computed before it. One read and one test of the status word, where
  // x - x == x - x took a copy, a subtraction, a comparison and two pops.
  static bool ResultNeedsCheck(Raw a) {
    uint16_t status;
    asm volatile("fnstsw %0" : "=a"(status) : "f"(a));
    return (status & FaultFlags) != 0;
  }
  static constexpr uint16_t FaultFlags = 0x0D;  // invalid (bit 0), zero divide (2), overflow (3)

  // Bytes 0..7 hold the significand, bytes 8..9 the sign and the biased exponent.
  static uint64_t Significand(Raw a) {
    uint64_t s;
    std::memcpy(&s, &a, sizeof s);
    return s;
  }
  static uint16_t SignAndExponent(Raw a) {
    uint16_t e;
    std::memcpy(&e, reinterpret_cast<const unsigned char*>(&a) + 8, sizeof e);
    return e;
  }
  static Raw FromFields(uint16_t signAndExponent, uint64_t significand) {
    Raw a{};
    std::memcpy(&a, &significand, sizeof significand);
    std::memcpy(reinterpret_cast<unsigned char*>(&a) + 8, &signAndExponent, sizeof signAndExponent);
    return a;
  }

  // Precision control 64 bits (bits 8-9 = 11), rounding to nearest (bits 10-11 = 00),
  // infinity control set (bit 12, ignored by current units), and all six fault masks set
  // (bits 0-5). A design that let the unit trap would clear the invalid, zero-divide and
  // overflow masks (0x1332). We keep them masked: an x87 trap is only delivered at the next
  // floating instruction, and an optimizing compiler moves and folds operations, so a trap
  // could surface in another statement or not at all. With the masks set the unit delivers
  // the IEEE default result (NaN or infinity), and the check after each operation raises.
  static constexpr uint16_t DefaultControlWord = 0x133F;

  // SSE control: all faults masked, round to nearest, no flush-to-zero, no denormals-are-zero,
  // so that 64-bit values handled by the SSE unit keep gradual underflow.
  static constexpr uint32_t DefaultMxcsr = 0x1F80;

  static void InitUnit() {
    uint16_t cw = DefaultControlWord;
    // fninit clears the flags and pending faults and empties the register stack.
    asm volatile("fninit\n\tfldcw %0"
                 :
                 : "m"(cw)
                 : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
#if defined(__SSE__) || defined(__x86_64__)
    uint32_t mx = DefaultMxcsr;
    asm volatile("ldmxcsr %0" : : "m"(mx));
#endif
  }
  static uint16_t ReadControlWord() {
    uint16_t cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
  }
};

}  // namespace curves
