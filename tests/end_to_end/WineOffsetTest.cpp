// The Windows build's report offset, resolved as the README tells: add the image base that the
// executable's header gives, and look the address up in its debug information.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>

#include "Process.h"
#include "Target.h"

namespace curves::end_to_end {
namespace {

// The whole standard output of a shell command.
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r"); pipe != nullptr) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    pclose(pipe);
  }
  return text;
}

TEST(WineOffsetTest, OffsetPlusImageBaseResolvesToTheFailingFunction) {
  std::vector<Target> targets = AvailableTargets();
  auto wine = std::find_if(targets.begin(), targets.end(),
                           [](const Target& t) { return t.platform == Platform::Wine; });
  if (wine == targets.end()) GTEST_SKIP() << "no Windows build configured (CURVES_WINDOWS_BUILD)";
  Target target = *wine;
  ResetDataDirectory(target);
  ProcessResult result = target.Run();  // the sample file is missing
  CleanUp(target);
  std::smatch offset;
  ASSERT_TRUE(std::regex_search(result.standardOutput, offset, std::regex(" at ([0-9A-F]{8,})\\.")))
      << result.standardOutput;

  const std::string exe = target.command.back();
  std::string header = Output("i686-w64-mingw32-objdump -p '" + exe + "'");
  std::smatch base;
  ASSERT_TRUE(std::regex_search(header, base, std::regex("ImageBase\\s+([0-9a-fA-F]+)")))
      << "no ImageBase in the header of " << exe;
  unsigned long address =
      std::stoul(offset[1].str(), nullptr, 16) + std::stoul(base[1].str(), nullptr, 16);
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lX", address);
  std::string where = Output("i686-w64-mingw32-addr2line -f -e '" + exe + "' " + hex);
  // The tool gives the name without its leading underscore, still mangled.
  EXPECT_NE(where.find("ReadInputFiles"), std::string::npos) << hex << ": " << where;
  EXPECT_NE(where.find("InputFiles.cpp:"), std::string::npos) << hex << ": " << where;
}

}  // namespace
}  // namespace curves::end_to_end
