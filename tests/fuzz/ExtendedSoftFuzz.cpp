// Differential fuzz target for the software extended real against the x87 unit, bit for bit:
// every operation's result, and the classes that decide a fault (NaN, infinity, finite, zero)
// of its operands and its result. Input: one byte choosing the operation, then two operands of
// 10 bytes each (significand, low byte first, then sign and exponent).
//
// Operands of the operations are canonical encodings, as every value of a run is one: the
// integer bit set exactly when the exponent field is not 0. The classes are also compared on
// every raw pattern of exponent 0x7FFF (pseudo-infinities and pseudo-NaNs) and 0.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/ByteOrder.h"
#include "runtime/ExtendedSoft.h"
#include "runtime/ExtendedX87.h"

namespace {

using Soft = curves::SoftBackend;
using X87 = curves::X87Backend;
using Format = curves::ExtendedFormat;

struct Fields {
  uint64_t significand;
  uint16_t signExponent;
};

constexpr uint64_t IntegerBit = uint64_t{1} << 63;

Fields Take(const uint8_t* data, size_t size, size_t at) {
  unsigned char bytes[10] = {};
  for (size_t i = 0; i < sizeof bytes && at + i < size; ++i) bytes[i] = data[at + i];
  Fields f;
  // The corpus holds the fields as the x87 unit stores them, lowest byte first.
  f.significand = curves::LoadLittle<uint64_t>(bytes);
  f.signExponent = curves::LoadLittle<uint16_t>(bytes + 8);
  return f;
}

Fields Canonical(Fields f) {
  const uint16_t e = f.signExponent & Format::ExponentMask;
  if (e == 0) {
    f.significand &= ~IntegerBit;
  } else {
    f.significand |= IntegerBit;
  }
  return f;
}

// For the classes alone: the patterns of exponent 0 and 0x7FFF as they stand.
Fields CanonicalFinite(Fields f) {
  const uint16_t e = f.signExponent & Format::ExponentMask;
  return e == 0 || e == Format::SpecialExponent ? f : Canonical(f);
}

// NaN, infinity, finite, zero, as four bits.
template <typename B>
unsigned Classes(typename B::Raw a) {
  return (B::IsNaN(a) ? 1u : 0u) | (B::IsInf(a) ? 2u : 0u) | (B::IsFinite(a) ? 4u : 0u) |
         (B::IsZero(a) ? 8u : 0u);
}

// What one operation gives: the result's fields (or an integer or truth value in `other`),
// and the classes of both operands and the result.
struct Outcome {
  Fields value{0, 0};
  uint64_t other = 0;
  unsigned classes = 0;
  bool operator==(const Outcome& o) const {
    return value.significand == o.value.significand && value.signExponent == o.value.signExponent &&
           other == o.other && classes == o.classes;
  }
};

enum Op : uint8_t {
  Add,
  Sub,
  Mul,
  Div,
  Sqrt,
  Negate,
  ToReal64,
  ToInt64,
  Less,
  LessEqual,
  Equal,
  FromDouble,
  FromInt64,
  Classify,
  OpCount
};

template <typename B>
Outcome Compute(Op op, Fields fa, Fields fb) {
  const typename B::Raw a = B::FromFields(fa.signExponent, fa.significand);
  const typename B::Raw b = B::FromFields(fb.signExponent, fb.significand);
  Outcome out;
  // The conversions take their operand as a double or an integer, not as fields.
  if (op != FromDouble && op != FromInt64) out.classes = Classes<B>(a) | Classes<B>(b) << 4;
  auto result = [&](typename B::Raw r) {
    out.value = {B::Significand(r), B::SignAndExponent(r)};
    out.classes |= Classes<B>(r) << 8;
  };
  switch (op) {
    case Add:
      result(B::Add(a, b));
      break;
    case Sub:
      result(B::Sub(a, b));
      break;
    case Mul:
      result(B::Mul(a, b));
      break;
    case Div:
      result(B::Div(a, b));
      break;
    case Sqrt:
      result(B::Sqrt(a));
      break;
    case Negate:
      result(B::Negate(a));
      break;
    case ToReal64:
      out.other = std::bit_cast<uint64_t>(B::ToReal64(a));
      break;
    case ToInt64:
      out.other = static_cast<uint64_t>(B::ToInt64(a));
      break;
    case Less:
      out.other = B::Less(a, b);
      break;
    case LessEqual:
      out.other = B::LessEqual(a, b);
      break;
    case Equal:
      out.other = B::Equal(a, b);
      break;
    case FromDouble:
      result(B::FromDouble(std::bit_cast<double>(fa.significand)));
      break;
    case FromInt64:
      result(B::FromInt64(static_cast<int64_t>(fa.significand)));
      break;
    case Classify:
      break;
    case OpCount:
      break;
  }
  return out;
}

void Show(const char* name, const Outcome& o) {
  std::fprintf(stderr, "  %-8s %04X:%016llX other %016llX classes %03X\n", name,
               o.value.signExponent, static_cast<unsigned long long>(o.value.significand),
               static_cast<unsigned long long>(o.other), o.classes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (X87::InitUnit(), true);  // 64-bit precision, to nearest
  (void)ready;
  if (size == 0) return 0;
  Op op = static_cast<Op>(data[0] % OpCount);
  Fields a = Take(data, size, 1), b = Take(data, size, 11);
  if (op == Classify) {
    a = CanonicalFinite(a);
    b = CanonicalFinite(b);
  } else if (op != FromDouble && op != FromInt64) {
    a = Canonical(a);
    b = Canonical(b);
  }
  if (op == ToInt64) {
    // Defined for a finite value below 2^63 in magnitude.
    const int e = a.signExponent & Format::ExponentMask;
    if (e >= Format::ExponentBias + 63) return 0;
  }
  const Outcome soft = Compute<Soft>(op, a, b), unit = Compute<X87>(op, a, b);
  if (!(soft == unit)) {
    std::fprintf(stderr, "operation %d on %04X:%016llX, %04X:%016llX\n", op, a.signExponent,
                 static_cast<unsigned long long>(a.significand), b.signExponent,
                 static_cast<unsigned long long>(b.significand));
    Show("software", soft);
    Show("x87", unit);
    std::abort();
  }
  return 0;
}
