#pragma once
// The Windows build's curves-replay.exe under Wine, where every run uses the one fixed
// directory C:\NORV\ of the prefix that all Wine cases share: each case takes that directory
// for itself and works in a temporary directory of its own.

#include "ReplayFixture.h"
#include "Target.h"

namespace curves::replay::test {

class WineReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    for (end_to_end::Target& target : end_to_end::AvailableTargets()) {
      if (target.platform == end_to_end::Platform::Wine) wine_ = target;
    }
    if (wine_.platform != end_to_end::Platform::Wine) {
      GTEST_SKIP() << "configured without CURVES_WINDOWS_BUILD";
    }
    end_to_end::ResetDataDirectory(wine_);  // takes C:\NORV\ for this test
    RemoveTree(wine_.dataDir);
    root_ = end_to_end::MakeTempDirectory();
    archive_ = root_ + "/archive";
  }
  void TearDown() override {
    if (!root_.empty()) RemoveTree(root_);
    end_to_end::CleanUp(wine_);
  }

  // curves-replay.exe with `arguments`, started by `front` (nothing, or a helper of
  // tests/wine/ and its own arguments before the program).
  std::vector<std::string> ReplayCommand(std::vector<std::string> arguments,
                                         std::vector<std::string> front = {}) const {
    const std::string windowsBuild = CURVES_WINDOWS_BUILD;
    arguments.insert(arguments.begin(), windowsBuild + "/src/curves-replay.exe");
    front.insert(front.end(), arguments.begin(), arguments.end());
    return wine_.UnderWine(front);
  }

  end_to_end::ProcessResult Run(std::vector<std::string> arguments) {
    return end_to_end::RunProcess(ReplayCommand(std::move(arguments)), root_, wine_.environment,
                                  {.timeoutSeconds = 300});
  }

  end_to_end::Target wine_;
  std::string root_, archive_;
};

}  // namespace curves::replay::test
