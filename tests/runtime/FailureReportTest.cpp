/*
 * Checks the text that ComposeFailureReport writes for an exception and an address: kind, module
 * and offset on one line, the message on the next. Compose runs it on a local buffer and returns
 * the text, SecondLine drops the line that depends on the address, and ExecutableFileName gives
 * the module name to expect. For an address inside the program, the expected offset comes from a
 * separate FindModule lookup.
 */
#include "runtime/FailureReport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/Module.h"
#include "runtime/Compiler.h"

namespace curves {
namespace {

std::string Compose(const Exception& error, const void* address) {
  char text[ReportCapacity];
  int32_t length = ComposeFailureReport(error, address, text);
  // The returned length must leave out the terminator, or the string built from it would carry a
  // stray null and fail the comparisons.
  EXPECT_EQ(text[length], '\0');
  return std::string(text, static_cast<std::size_t>(length));
}

std::string ExecutableFileName() {
  char path[ModulePathCapacity];
  platform::ExecutablePath(path, ModulePathCapacity);
  std::string full = path;
  // Without a separator rfind gives npos, and npos + 1 wraps to 0, so the whole path is returned.
  return full.substr(full.rfind(platform::PathSeparator()) + 1);
}

// Must not be inlined: the return address of a real call lies in the calling test's code, hence in
// this program's image.
CURVES_NOINLINE const void* AnAddressInThisProgram() { return CURVES_CALLER_ADDRESS(); }

TEST(FailureReport, NamesKindModuleAndOffsetThenTheMessage) {
  const void* address = AnAddressInThisProgram();
  std::string report = Compose(EInOutError(2, address), address);
  std::uintptr_t base = 0;
  char path[ModulePathCapacity];
  ASSERT_TRUE(platform::FindModule(address, path, ModulePathCapacity, &base));
  char offset[32];
  std::snprintf(offset, sizeof offset, "%08llX",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address) - base));
  EXPECT_EQ(report, "Exception EInOutError in module " + ExecutableFileName() + " at " + offset +
                        ".\nFile not found.");
}

// The text after line 1's line feed.
std::string SecondLine(const std::string& report) { return report.substr(report.find('\n') + 1); }

TEST(FailureReport, TerminatorOnlyWhereTheMessageLacksOne) {
  EXPECT_EQ(SecondLine(Compose(Exception("Ends with a dot.", nullptr), nullptr)), "Ends with a dot.");
  EXPECT_EQ(SecondLine(Compose(Exception("", nullptr), nullptr)), "");
  std::string overflow = Compose(EIntOverflow(nullptr), nullptr);
  EXPECT_EQ(overflow.rfind("Exception EIntOverflow in module ", 0), 0u) << overflow;
  EXPECT_EQ(SecondLine(overflow), "Integer overflow.");
}

TEST(FailureReport, AddressOutsideEveryImage) {
  // Zero is shown as zero; another address is taken against a load address of 0x1000.
  std::string name = ExecutableFileName();
  EXPECT_EQ(Compose(EInvalidOp(nullptr), nullptr),
            "Exception EInvalidOp in module " + name +
                " at 00000000.\nInvalid floating point operation.");
  // A stack variable has a valid address that belongs to no loaded image.
  int onTheStack = 0;
  char offset[32];
  std::snprintf(offset, sizeof offset, "%08llX",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&onTheStack) - 0x1000));
  EXPECT_EQ(Compose(EOverflow(&onTheStack), &onTheStack),
            "Exception EOverflow in module " + name + " at " + offset +
                ".\nFloating point overflow.");
}

}  // namespace
}  // namespace curves
