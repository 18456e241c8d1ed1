/*
 * Builds the failure text from an exception and the address it was raised at. The address is first
 * resolved to an image name and an offset, then the pieces are appended in order to a writer over
 * the caller's array, and finishing it adds the terminator and gives the length.
 */
#include "runtime/FailureReport.h"

#include <cstring>

#include "platform/Module.h"

namespace curves {

namespace {

// An address in no image with a file name is shown against the executable as if it were
// loaded at 0x1000, the usual start of a code section.
constexpr std::uintptr_t UnknownImageBase = 0x1000;
constexpr int OffsetMinimumDigits = 8;

struct ModuleOffset {
  char name[ModulePathCapacity];
  std::uintptr_t offset;
};

void TakeFileName(const char* path, char (&name)[ModulePathCapacity]) {
  const char* last = std::strrchr(path, platform::PathSeparator());
  const char* start = last != nullptr ? last + 1 : path;
  std::size_t n = std::strlen(start);
  // A longer name is cut at its end, leaving one place for the terminator.
  if (n > ModulePathCapacity - 1) n = ModulePathCapacity - 1;
  std::memcpy(name, start, n);
  name[n] = '\0';
}

ModuleOffset LocateAddress(const void* address) {
  ModuleOffset result{};
  char path[ModulePathCapacity];
  std::uintptr_t base = 0;
  std::uintptr_t value = reinterpret_cast<std::uintptr_t>(address);
  if (address != nullptr && platform::FindModule(address, path, ModulePathCapacity, &base)) {
    result.offset = value - base;
  } else {
    platform::ExecutablePath(path, ModulePathCapacity);
    // With no image found, 0x401234 gives offset 0x400234; a null address gives 0.
    result.offset = address != nullptr ? value - UnknownImageBase : 0;
  }
  TakeFileName(path, result.name);
  return result;
}

// Appends to a bounded text, dropping what does not fit.
class ReportText {
 public:
  explicit ReportText(char (&text)[ReportCapacity]) : text_(text) {}
  void Append(const char* s) {
    while (*s != '\0') Append(*s++);
  }
  void Append(char c) {
    // The last place stays free, so the terminator written by Finish always fits.
    if (length_ < ReportCapacity - 1) text_[length_++] = c;
  }
  void AppendHex(std::uintptr_t value) {
    char digits[2 * sizeof value];
    int n = 0;
    // Digits come out lowest first and are appended in reverse. Testing after the step gives zero
    // one digit; 0x1A2B yields four digits, so four zeros precede it: 00001A2B.
    do {
      digits[n++] = "0123456789ABCDEF"[value & 0xF];
      value >>= 4;
    } while (value != 0);
    for (int pad = n; pad < OffsetMinimumDigits; ++pad) Append('0');
    while (n > 0) Append(digits[--n]);
  }
  int32_t Finish() {
    text_[length_] = '\0';
    return length_;
  }

 private:
  char (&text_)[ReportCapacity];
  int32_t length_ = 0;
};

}  // namespace

int32_t ComposeFailureReport(const Exception& error, const void* address,
                             char (&text)[ReportCapacity]) {
  ModuleOffset where = LocateAddress(address);
  ReportText report(text);
  report.Append("Exception ");
  report.Append(error.Name());
  report.Append(" in module ");
  report.Append(where.name);
  report.Append(" at ");
  report.AppendHex(where.offset);
  report.Append(".\n");
  const char* message = error.Message();
  report.Append(message);
  std::size_t n = std::strlen(message);
  // The length test keeps an empty message from being read before its start.
  if (n != 0 && message[n - 1] != '.') report.Append('.');
  return report.Finish();
}

}  // namespace curves
