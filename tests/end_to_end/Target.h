#pragma once
// The programs under test and where their fixed directory lies. The native build runs in a
// fresh working directory whose NORV/ is the fixed directory; the Windows build runs under Wine,
// where C:\NORV\ is drive_c/NORV/ of the Windows build's prefix, which all Wine cases share.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Process.h"

namespace curves::end_to_end {

enum class Platform { Native, Wine };

struct Target {
  std::string name;  // for test names
  Platform platform = Platform::Native;
  std::vector<std::string> command;      // how to start it
  std::vector<std::string> environment;  // added to the environment
  std::string moduleName;                // what the failure report names
  std::string workDir;                   // working directory of the run
  std::string dataDir;                   // the fixed directory here, with a trailing separator
  std::string preset;  // the preset that builds another build (empty: the build under test)

  // Wine only.
  bool win64 = false;      // a 64-bit build, in a win64 prefix
  std::string winePrefix;  // the prefix whose drive_c/NORV/ is C:\NORV\ .
  std::string wineTools;   // run.sh and prepare-prefix.sh
  std::string helperDir;   // the Windows helper programs (hold_file.exe)
  std::shared_ptr<ExclusiveLock> directoryLock;  // C:\NORV\ is this test's while held

  ProcessResult Run() const { return RunProcess(command, workDir, environment); }
  // A Windows program with its arguments, as started in this target's prefix.
  std::vector<std::string> UnderWine(std::vector<std::string> program) const;
  // The name by which the program under test reaches a file of its fixed directory.
  std::string ProgramPath(const std::string& fileName) const;
};

// Test listings show a target by its name.
inline void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

// The targets this test program was configured with: the native build always and first, the
// Windows build when the build was configured with CURVES_WINDOWS_BUILD (and the 64-bit one
// with CURVES_WINDOWS64_BUILD), the other Linux builds
// of CURVES_LINUX_BUILDS (ARM64, s390x, ... under qemu-user).
std::vector<Target> AvailableTargets();

// A fresh, empty fixed directory for one test (the old one and everything in it removed). Throws
// with the reason when the target cannot run here, for example a Windows build that is missing.
void ResetDataDirectory(Target& target);

// Removes what the test left: the working directory, and C:\NORV\ from the shared prefix.
void CleanUp(Target& target);

}  // namespace curves::end_to_end
