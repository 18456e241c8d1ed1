#pragma once
// One checked operation of the extended real run under a catch: its value, or the kind of the
// error it raised and that error's failure address. Operands are hidden from the compiler, so
// the unit computes every result.

#include <type_traits>

#include "runtime/Errors.h"
#include "runtime/Extended.h"
#include "runtime/FloatFault.h"

namespace curves::testing {

enum class Fault { None, InvalidOp, ZeroDivide, Overflow, Other };

inline const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::None: return "no fault";
    case Fault::InvalidOp: return "EInvalidOp";
    case Fault::ZeroDivide: return "EZeroDivide";
    case Fault::Overflow: return "EOverflow";
    case Fault::Other: return "another error";
  }
  return "?";
}

inline const char* OpName(FloatOp op) {
  switch (op) {
    case FloatOp::Add: return "+";
    case FloatOp::Sub: return "-";
    case FloatOp::Mul: return "*";
    case FloatOp::Div: return "/";
    case FloatOp::Sqrt: return "sqrt";
  }
  return "?";
}

struct Outcome {
  Extended value;  // meaningful only without a fault
  Fault fault = Fault::None;
  const void* address = nullptr;
};

// The value, hidden from the compiler, so that arithmetic on it runs on the unit at run time and
// is not folded while compiling.
inline Extended Opaque(Extended value) {
  asm volatile("" : "+m"(value));  // whatever the backend's representation
  return value;
}

// `b` is not used by Sqrt.
inline Extended Apply(FloatOp op, Extended a, Extended b) {
  switch (op) {
    case FloatOp::Add: return a + b;
    case FloatOp::Sub: return a - b;
    case FloatOp::Mul: return a * b;
    case FloatOp::Div: return a / b;
    case FloatOp::Sqrt: return Sqrt(a);
  }
  return a;
}

// Runs `compute` (any callable giving an Extended or nothing) and records what it raised.
template <typename Compute>
Outcome Run(Compute compute) {
  Outcome outcome{};
  try {
    if constexpr (std::is_void_v<decltype(compute())>) {
      compute();
    } else {
      outcome.value = compute();
    }
  } catch (const EInvalidOp& e) {
    outcome = {Extended{}, Fault::InvalidOp, e.Address()};
  } catch (const EZeroDivide& e) {
    outcome = {Extended{}, Fault::ZeroDivide, e.Address()};
  } catch (const EOverflow& e) {
    outcome = {Extended{}, Fault::Overflow, e.Address()};
  } catch (const Exception& e) {
    outcome = {Extended{}, Fault::Other, e.Address()};
  }
  return outcome;
}

inline Outcome RunOp(FloatOp op, Extended a, Extended b) {
  return Run([&] { return Apply(op, Opaque(a), Opaque(b)); });
}

}  // namespace curves::testing
