#pragma once
// Conditions that another program or the user puts on a file of the fixed directory, made the
// way the target's platform makes them.

#include <memory>
#include <string>

#include "Process.h"
#include "Target.h"

namespace curves::end_to_end {

// Another process holds the file open and shares it with nobody, for the life of the object.
// Native: an exclusive lock. Wine: hold_file.exe, which opens it with share mode 0.
class HeldFile {
 public:
  HeldFile(const Target& target, const std::string& name);  // throws when it cannot hold it
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  std::unique_ptr<ExclusiveLock> lock_;
  std::unique_ptr<BackgroundProcess> holder_;
};

// Makes the file read-only: Wine sets the read-only attribute with attrib, the native build
// takes away the write permissions. Gives "" when the file is now read-only for the program
// under test, otherwise the reason it cannot be made so here (for GTEST_SKIP).
std::string MakeReadOnly(const Target& target, const std::string& name);

}  // namespace curves::end_to_end
