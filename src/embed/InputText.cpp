#include "embed/InputText.h"

#include <bit>
#include <cfenv>
#include <charconv>
#include <cstdio>

#include "number/ParseNumber.h"
#include "runtime/NumericEnvironment.h"

namespace curves::embed {

namespace {

// The shortest decimal form of a double need not read back through the run's conversion,
// which rounds twice (to 64 bits, then to 53): then a longer form, up to 17 significant
// digits, which does.
bool ReadsBackAs(const std::string& text, double value) {
  const RealParse parsed = ParseReal(text.data(), static_cast<int32_t>(text.size()));
  if (parsed.errorPosition != 0) return false;
  try {
    return std::bit_cast<uint64_t>(NarrowToReal64(parsed.value)) == std::bit_cast<uint64_t>(value);
  } catch (...) {
    return false;
  }
}

void AppendLine(std::string& out, double x, double y) {
  out += ReadableText(x);
  out += ' ';
  out += ReadableText(y);
  out += "\r\n";
}

}  // namespace

std::string ReadableText(double value) {
  std::fenv_t caller;
  std::fegetenv(&caller);
  InitNumericEnvironment();
  char text[40];
  const auto shortest = std::to_chars(text, text + sizeof text, value);
  std::string form(text, shortest.ptr);
  for (int precision = 15; precision <= 20 && !ReadsBackAs(form, value); ++precision) {
    const auto longer =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, precision);
    form.assign(text, longer.ptr);
  }
  std::fesetenv(&caller);
  return form;
}

std::string SampleFileText(const double* x, const double* y, int32_t count) {
  std::string out = std::to_string(count) + "\r\n";
  for (int32_t i = 0; i < count; ++i) AppendLine(out, x[i], y[i]);
  return out;
}

std::string ReferenceFileText(const double* x, const double* y, int32_t count) {
  std::string out;
  for (int32_t i = 0; i < count; ++i) AppendLine(out, x[i], y[i]);
  return out;
}

}  // namespace curves::embed
