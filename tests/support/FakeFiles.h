#pragma once
// An in-memory stand-in for the native file calls, with faults injected by path or by count.
// Make it the active one for a scope with FakeFilesScope, and put FakeFilesScope::Calls() into
// the TextFiles that are to use it (the scope does so for a whole run's files).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "input/TextFile.h"
#include "platform/FileCalls.h"
#include "run/RunDriver.h"

namespace curves::testing {

struct FakeFiles {
  // Contents by path. A path missing here does not exist.
  std::map<std::string, std::string> files;
  // An open or create of this path fails with the code given.
  std::map<std::string, int32_t> openFailures;
  // The Nth WriteFile (1-based, counted over all handles) and every one after fails with
  // writeFailureCode; 0 disables.
  int32_t failWriteFrom = 0;
  int32_t writeFailureCode = platform::ErrorDiskFull;
  // The Nth ReadFile fails once with readFailureCode; 0 disables.
  int32_t failReadAt = 0;
  int32_t readFailureCode = 23;
  // CloseHandle fails with this code when nonzero.
  int32_t closeFailureCode = 0;

  // Standard output: its kind and the bytes it received.
  platform::FileType stdoutType = platform::FileType::Pipe;
  bool stdoutFails = false;
  std::string stdoutBytes;

  // Every WriteFile in order: the path (empty for standard output) and its byte count.
  struct Write {
    std::string path;
    int32_t count;
  };
  std::vector<Write> writes;
  int32_t readCalls = 0;
  int32_t largestRead = 0;
  int32_t openHandles = 0;

  // Internal state of the open handles.
  struct Open {
    std::string path;
    std::size_t readOffset = 0;
    bool writing = false;
  };
  std::map<platform::Handle, Open> handles;
  platform::Handle nextHandle = 10;
  int32_t lastError = 0;
  int32_t writeCalls = 0;
};

// Makes `fake` the one behind Calls() for the life of the scope.
class FakeFilesScope {
 public:
  explicit FakeFilesScope(FakeFiles& fake);
  // And puts it behind every file of `run`.
  FakeFilesScope(FakeFiles& fake, RunState& run);
  // The file layer that lands in the active fake.
  static const platform::FileCalls* Calls();
  ~FakeFilesScope();
  FakeFilesScope(const FakeFilesScope&) = delete;
  FakeFilesScope& operator=(const FakeFilesScope&) = delete;
};

}  // namespace curves::testing
