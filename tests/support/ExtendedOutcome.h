#pragma once
// The tests' one catch-and-classify helper: a step run under a catch gives its value, or the kind
// of the error it raised and that error's failure address. Operands are hidden from the
// compiler, so the backend computes every result at run time.

#include <type_traits>
#include <utility>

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

// What a step gave: an Extended, a 64-bit real, an integer...
template <typename Value>
struct OutcomeOf {
  Value value{};  // meaningful only without a fault
  Fault fault = Fault::None;
  const void* address = nullptr;
};
using Outcome = OutcomeOf<Extended>;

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

// Runs `compute` (any callable giving a value or nothing; nothing counts as an Extended) and
// records what it raised.
template <typename Compute, typename Result = decltype(std::declval<Compute&>()())>
auto Run(Compute compute) {
  using Value = std::conditional_t<std::is_void_v<Result>, Extended, Result>;
  OutcomeOf<Value> outcome{};
  try {
    if constexpr (std::is_void_v<Result>) {
      compute();
    } else {
      outcome.value = compute();
    }
  } catch (const EInvalidOp& e) {
    outcome = {Value{}, Fault::InvalidOp, e.Address()};
  } catch (const EZeroDivide& e) {
    outcome = {Value{}, Fault::ZeroDivide, e.Address()};
  } catch (const EOverflow& e) {
    outcome = {Value{}, Fault::Overflow, e.Address()};
  } catch (const Exception& e) {
    outcome = {Value{}, Fault::Other, e.Address()};
  }
  return outcome;
}

inline Outcome RunOp(FloatOp op, Extended a, Extended b) {
  return Run([&] { return Apply(op, Opaque(a), Opaque(b)); });
}

}  // namespace curves::testing
