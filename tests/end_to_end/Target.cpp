#include "Target.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <utility>

namespace curves::end_to_end {

namespace {

// Compiled in rather than passed in the environment: CTest lists the cases without the
// environment of the tests, and the Wine cases must be listed whenever they were configured.
Target NativeTarget() {
  Target native;
  native.name = "Native";
  std::string binary = CURVES_NATIVE_PROGRAM;
  // Another native program (for example an installed one) can be tested in its place.
  if (const char* other = std::getenv("CURVES_BINARY"); other != nullptr && *other != '\0') {
    binary = other;
  }
  native.command = {binary};
  native.moduleName = std::filesystem::path(binary).filename().string();
  return native;
}

// A Windows build's curves.exe under Wine, in its build's own prefix: 32-bit (the windows
// preset's) or 64-bit (windows64's, a win64 prefix).
Target WineTarget(const std::string& windowsBuild, bool win64) {
  Target wine;
  wine.name = win64 ? "Wine64" : "Wine";
  wine.preset = win64 ? "windows64" : "windows";
  wine.platform = Platform::Wine;
  wine.win64 = win64;
  wine.winePrefix = windowsBuild + "/wineprefix";
  wine.wineTools = CURVES_WINE_TOOLS;
  wine.helperDir = windowsBuild + "/tests/wine/";
  wine.command = wine.UnderWine({windowsBuild + "/src/curves.exe"});
  wine.moduleName = "curves.exe";
  wine.dataDir = wine.winePrefix + "/drive_c/NORV/";
  return wine;
}

// The names and build trees of the other Linux builds, "Name=/build/tree" joined by "|".
std::vector<std::pair<std::string, std::string>> LinuxBuilds() {
  std::vector<std::pair<std::string, std::string>> builds;
  const std::string list = CURVES_LINUX_BUILDS;
  for (std::size_t start = 0; start < list.size();) {
    std::size_t end = list.find('|', start);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(start, end - start);
    const std::size_t equals = entry.find('=');
    if (equals != std::string::npos)
      builds.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
    start = end + 1;
  }
  return builds;
}

// Another Linux build's curves (ARM64, s390x, ...): a Linux program like the native one, with
// the same fixed directory (NORV/ under the working directory), started as its own tests are,
// under the emulator its build names in test-emulator.txt (qemu-user with the target's
// libraries), or as it is where that names none.
Target LinuxBuildTarget(const std::string& name, const std::string& build) {
  Target target;
  target.name = name;
  target.preset = std::filesystem::path(build).filename().string();
  std::ifstream emulator(build + "/test-emulator.txt");
  for (std::string word; std::getline(emulator, word);) {
    if (!word.empty()) target.command.push_back(word);
  }
  target.command.push_back(build + "/src/curves");
  target.moduleName = "curves";
  return target;
}

// A configured build that is absent. In the contributors' loop its cases are skipped: CTest
// reads the marker in the output (SKIP_REGULAR_EXPRESSION). The test command sets
// CURVES_REQUIRE_ALL_BUILDS, so that there an absent build fails its cases instead.
[[noreturn]] void ThrowMissingBuild(const std::string& needed, const std::string& preset) {
  const char* required = std::getenv("CURVES_REQUIRE_ALL_BUILDS");
  const bool skip = required == nullptr || *required == '\0';
  throw std::runtime_error((skip ? "[build missing, case skipped] " : "") + needed +
                           " is missing: build it first (cmake --workflow --preset " + preset +
                           ")");
}

// Makes the prefix on the first case of this process in it (later calls see it ready at once).
void PrepareWine(const Target& target) {
  static std::set<std::string> prepared;
  if (prepared.count(target.winePrefix) != 0) return;
  const std::string& exe = target.command.back();
  for (const std::string& needed : {exe, target.helperDir + "hold_file.exe"}) {
    if (!PathExists(needed)) ThrowMissingBuild(needed, target.preset);
  }
  ProcessResult made = RunProcess({target.wineTools + "/prepare-prefix.sh",
                                   target.win64 ? "--win64" : "--win32", target.winePrefix},
                                  "/");
  if (made.exitStatus != 0) {
    throw std::runtime_error("cannot make the Wine prefix " + target.winePrefix + "; see " +
                             target.winePrefix + ".log");
  }
  prepared.insert(target.winePrefix);
}

}  // namespace

std::vector<std::string> Target::UnderWine(std::vector<std::string> program) const {
  program.insert(program.begin(), winePrefix);
  if (win64) program.insert(program.begin(), "--win64");
  program.insert(program.begin(), wineTools + "/run.sh");
  return program;
}

std::string Target::ProgramPath(const std::string& fileName) const {
  return platform == Platform::Wine ? "C:\\NORV\\" + fileName : dataDir + fileName;
}

std::vector<Target> AvailableTargets() {
  std::vector<Target> targets = {NativeTarget()};
  if (std::string windowsBuild = CURVES_WINDOWS_BUILD; !windowsBuild.empty()) {
    targets.push_back(WineTarget(windowsBuild, false));
  }
  if (std::string windows64Build = CURVES_WINDOWS64_BUILD; !windows64Build.empty()) {
    targets.push_back(WineTarget(windows64Build, true));
  }
  for (const auto& [name, build] : LinuxBuilds()) targets.push_back(LinuxBuildTarget(name, build));
  return targets;
}

void ResetDataDirectory(Target& target) {
  if (target.platform == Platform::Native && !PathExists(target.command.back())) {
    if (!target.preset.empty()) ThrowMissingBuild(target.command.back(), target.preset);
    throw std::runtime_error(target.name + ": " + target.command.back() +
                             " is missing: build it first");
  }
  if (target.platform == Platform::Wine) {
    PrepareWine(target);
    // One C:\NORV\ for every test program that runs this Windows build, in any build tree.
    if (!target.directoryLock) {
      target.directoryLock = std::make_shared<ExclusiveLock>(target.winePrefix + ".norv.lock",
                                                             /*wait=*/true);
    }
  }
  if (!target.workDir.empty()) RemoveTree(target.workDir);
  target.workDir = MakeTempDirectory();
  if (target.platform == Platform::Native) {
    // A build with a fixed directory of its own (CURVES_DATA_DIR) uses it wherever it runs.
    std::string configured = CURVES_NATIVE_DATA_DIR;
    target.dataDir = configured.empty() ? target.workDir + "/NORV/" : configured;
  }
  RemoveTree(target.dataDir);
  MakeDirectory(target.dataDir);
}

void CleanUp(Target& target) {
  if (!target.workDir.empty()) RemoveTree(target.workDir);
  // Only while the lock is held is C:\NORV\ this test's to remove.
  if (target.platform == Platform::Wine && target.directoryLock) RemoveTree(target.dataDir);
  if (target.platform == Platform::Native && std::string(CURVES_NATIVE_DATA_DIR) != "") {
    RemoveTree(target.dataDir);
  }
  target.workDir.clear();
  target.directoryLock.reset();
}

}  // namespace curves::end_to_end
