#include "Target.h"

#include <cstdlib>
#include <filesystem>

namespace curves::end_to_end {

std::vector<Target> AvailableTargets() {
  std::vector<Target> targets;
  if (const char* binary = std::getenv("CURVES_BINARY"); binary != nullptr && *binary != '\0') {
    Target native;
    native.name = "Native";
    native.command = {binary};
    native.moduleName = std::filesystem::path(binary).filename().string();
    targets.push_back(native);
  }
  return targets;
}

void ResetDataDirectory(Target& target) {
  if (target.name == "Native") {
    if (!target.workDir.empty()) RemoveTree(target.workDir);
    target.workDir = MakeTempDirectory();
    target.dataDir = target.workDir + "/NORV/";
  }
  RemoveTree(target.dataDir);
  MakeDirectory(target.dataDir);
}

}  // namespace curves::end_to_end
