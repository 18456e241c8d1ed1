#pragma once
// An in-memory stand-in for the native file calls, with one kind of fault: the Nth call of any
// kind fails (once, or from then on) with a given error number. Each file can be given the
// kind of handle it opens as (a character device, a pipe), standard output as well. Make it the
// active one for a scope with FakeFilesScope, and put FakeFilesScope::Calls() into the TextFiles
// that are to use it (the scope does so for a whole run's files).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "text/TextFile.h"
#include "platform/FileCalls.h"
#include "run/RunDriver.h"

namespace curves::testing {

struct FakeFault {
  int32_t call = 0;         // 1-based over every call but PrepareProcess; 0: no fault
  int32_t code = 23;        // the error number the failing call gives
  bool fromThenOn = false;  // every call from the Nth on fails, not only the Nth
};

struct FakeFiles {
  // Contents by path. A path missing here does not exist (2 at OpenToRead).
  std::map<std::string, std::string> files;
  FakeFault fault;

  // The kind KindOf gives for a file by its path; a path not listed here is a disk file.
  std::map<std::string, platform::FileKind> kinds;

  // Standard output: its kind and the bytes it received.
  platform::FileKind stdoutKind = platform::FileKind::Pipe;
  std::string stdoutBytes;

  // Every call in order, as "Kind path" ("Write NORV/FD1.txt", "StandardOutput"), whether it
  // failed or not; the position of one in `log` plus 1 is its number for `fault.call`.
  std::vector<std::string> log;
  // Every Write in order: the path (empty for standard output) and its byte count.
  struct Write {
    std::string path;
    int32_t count;
  };
  std::vector<Write> writes;
  // A read delivers at most this many bytes (a pipe's short reads); 0: as many as asked.
  int32_t readChunk = 0;
  int32_t readCalls = 0;
  int32_t largestRead = 0;
  int32_t openHandles = 0;
  bool prepared = false;  // PrepareProcess was called

  // Internal state of the open handles.
  struct Open {
    std::string path;
    std::size_t readOffset = 0;
    bool writing = false;
  };
  std::map<platform::Handle, Open> handles;
  platform::Handle nextHandle = 10;

  // The number of the `occurrence`th call in `log` that begins with `prefix`, or 0.
  int32_t CallNumber(const std::string& prefix, int32_t occurrence = 1) const;
  // The next call (the one after those in `log`) fails with `code`; later ones work again.
  void FailNextCall(int32_t code) { fault = {static_cast<int32_t>(log.size()) + 1, code, false}; }
};

// Makes `fake` the one behind Calls() for the life of the scope.
class FakeFilesScope {
 public:
  explicit FakeFilesScope(FakeFiles& fake);
  // And puts it behind every file of `run`.
  FakeFilesScope(FakeFiles& fake, RunState& run);
  ~FakeFilesScope();
  FakeFilesScope(const FakeFilesScope&) = delete;
  FakeFilesScope& operator=(const FakeFilesScope&) = delete;

  // The file layer that lands in the active fake.
  static const platform::FileCalls* Calls();
};

}  // namespace curves::testing
