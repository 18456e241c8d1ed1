// The failure address of a raised error lies in the function whose statement failed, not in
// the code that raised it: the report resolves it to that statement.

#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/Compiler.h"
#include "runtime/Errors.h"
#include "runtime/IoCheck.h"
#include "runtime/NumericEnvironment.h"

namespace curves {
namespace {

// Inputs the compiler cannot see and sinks it cannot drop, so that each faulting statement runs
// at run time inside its own function. The store after each call keeps it from being a tail
// call, which would leave the return address in the caller.
volatile int32_t LargestInt = INT32_MAX;
volatile double One = 1.0;
volatile double ZeroRaw = 0.0;
volatile double NaNRaw = __builtin_nan("");
volatile int32_t IntSink;
volatile bool BoolSink;
volatile double RealSink;
volatile int64_t Int64Sink;
Extended ExtendedSink;

Extended Load(const volatile double& raw) { return Extended(raw); }

CURVES_NOINLINE void FailingCheckIo() {
  CheckIo();
  IntSink = 0;
}
CURVES_NOINLINE void FailingGuardedAdd() {
  IntSink = GuardedAdd32(LargestInt, 1);
  IntSink = 0;
}
CURVES_NOINLINE void FailingDivision() {
  ExtendedSink = Load(One) / Load(ZeroRaw);
  IntSink = 0;
}
CURVES_NOINLINE void FailingUnorderedComparison() {
  BoolSink = Load(NaNRaw) < Load(One);
  IntSink = 0;
}
CURVES_NOINLINE void FailingStore() {
  RealSink = NarrowToReal64(Load(One) * Extended(1e300) * Extended(1e300));
  IntSink = 0;
}
CURVES_NOINLINE void FailingRounding() {
  Int64Sink = RoundToInt64(Load(One) * Extended(1e19));
  IntSink = 0;
}

// A generous bound on the size of each small function above. The address sanitizer's checks
// make them several times larger, and the compiler may place a function's rarely taken part
// (the raise) after its other code.
#if defined(__SANITIZE_ADDRESS__)
constexpr uintptr_t FunctionSize = 16384;
#else
constexpr uintptr_t FunctionSize = 4096;
#endif

TEST(FailureAddressTest, LiesInTheFunctionThatFailed) {
  struct Case {
    const char* what;
    void (*function)();
    const char* kind;
  };
  const Case cases[] = {
      {"CheckIo", FailingCheckIo, "EInOutError"},
      {"GuardedAdd32", FailingGuardedAdd, "EIntOverflow"},
      {"division", FailingDivision, "EZeroDivide"},
      {"comparison with a NaN", FailingUnorderedComparison, "EInvalidOp"},
      {"NarrowToReal64", FailingStore, "EOverflow"},
      {"RoundToInt64", FailingRounding, "EInvalidOp"},
  };
  for (const Case& c : cases) {
    LastIoCode = 2;
    void (*volatile call)() = c.function;
    const uintptr_t start = reinterpret_cast<uintptr_t>(c.function);
    try {
      call();
      ADD_FAILURE() << c.what << " raised nothing";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.Name(), c.kind) << c.what;
      const uintptr_t address = reinterpret_cast<uintptr_t>(e.Address());
      EXPECT_GT(address, start) << c.what;
      EXPECT_LE(address, start + FunctionSize) << c.what;
      // Of the functions here, the nearest one starting below the address is this one.
      const Case* owner = nullptr;
      for (const Case& other : cases) {
        uintptr_t otherStart = reinterpret_cast<uintptr_t>(other.function);
        if (otherStart < address &&
            (owner == nullptr || otherStart > reinterpret_cast<uintptr_t>(owner->function))) {
          owner = &other;
        }
      }
      EXPECT_EQ(owner, &c) << c.what << ": the address lies in "
                           << (owner != nullptr ? owner->what : "none of them");
    }
  }
  LastIoCode = 0;
}

}  // namespace
}  // namespace curves
