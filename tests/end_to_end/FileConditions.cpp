#include "FileConditions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace curves::end_to_end {

HeldFile::HeldFile(const Target& target, const std::string& name) {
  if (target.platform == Platform::Native) {
    lock_ = std::make_unique<ExclusiveLock>(target.dataDir + name);
    return;
  }
  holder_ = std::make_unique<BackgroundProcess>(
      target.UnderWine({target.helperDir + "hold_file.exe", target.ProgramPath(name)}));
  // The first Wine process of a run may wait for the Wine server to start.
  if (std::string said = holder_->ReadLine(60); said != "held") {
    throw std::runtime_error("hold_file.exe did not hold " + name + " (it said \"" + said +
                             "\", exit status " + std::to_string(holder_->Stop()) + ")");
  }
}

HeldFile::~HeldFile() {
  if (holder_) holder_->Stop();
}

std::string MakeReadOnly(const Target& target, const std::string& name) {
  std::string path = target.dataDir + name;
  if (target.platform == Platform::Wine) {
    ProcessResult set =
        RunProcess(target.UnderWine({"attrib", "+R", target.ProgramPath(name)}), target.workDir);
    if (set.exitStatus != 0) return "attrib +R failed: " + set.standardOutput;
  } else if (chmod(path.c_str(), 0444) != 0) {
    return "chmod failed";
  }
  // Root writes files whatever their permission bits say, and Wine keeps the read-only
  // attribute in exactly those bits, so under root the attribute alone stops nothing. The
  // immutable flag stops root too; opening the file for writing then fails with EPERM, which
  // Wine and the native build both report as access denied (5), as Windows does for the
  // attribute. A test run as another user needs no flag.
  if (geteuid() != 0) return "";
  if (std::string why = SetImmutable(path, true); !why.empty()) {
    return "running as root, which ignores the read-only attribute, and the immutable flag "
           "that would stop it is not available here (" + why + ")";
  }
  return "";
}

}  // namespace curves::end_to_end
