#include "embed/Session.h"

#include <cfenv>
#include <cstring>
#include <type_traits>

#include "check/CheckFiles.h"
#include "check/RunCheck.h"
#include "platform/DataDirectory.h"
#include "platform/RunDirectory.h"
#include "platform/RunStateStorage.h"
#include "run/TopLevel.h"
#include "runtime/IoCheck.h"
#include "runtime/NumericEnvironment.h"
#include "text/TextFile.h"

namespace curves::embed {

namespace memory = platform::memory;

namespace {

static_assert(std::is_trivially_copyable_v<RunState>);

// For the length of a call: this thread's file calls act on the session's directory (it stays
// the thread's until another session's call names its own: every call names it first), and
// the caller's numeric environment (rounding, precision, fault flags and masks of both units)
// is put back at the end, whatever the run did to it.
class CallScope {
 public:
  explicit CallScope(memory::Directory& directory) {
    std::fegetenv(&caller_);
    memory::UseDirectory(&directory);
    LastIoCode = 0;
  }
  ~CallScope() { std::fesetenv(&caller_); }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

 private:
  std::fenv_t caller_;
};

// The checker's view of the directory in memory: its inputs through the memory layer, and a
// creation that fails only where the directory's own would.
const check::CheckedDirectory InMemory{&memory::MemoryFileCalls(), memory::PredictCreation};

// A run in a directory of the file system: the native layer but for standard output, whose
// bytes the session keeps (the host's own standard output is not the run's), and for the
// preparation of the process's descriptors and signals, which are the host's.
namespace in_directory {

constexpr platform::Handle CapturedOutput = -2;

struct Capture {
  int32_t* created;
  int32_t* createdCount;
};
CURVES_RUN_STATE Capture* capture = nullptr;  // set before each run in a directory

const platform::FileCalls& Native() { return platform::NativeFileCalls(); }

int32_t Prepare() { return 0; }
int32_t OpenToRead(const char* path, platform::Handle* handle) {
  return Native().OpenToRead(path, handle);
}
int32_t CreateToWrite(const char* path, platform::Handle* handle) {
  const int32_t code = Native().CreateToWrite(path, handle);
  if (code == 0) {
    for (int32_t which = 2; which < RunPathCount; ++which) {
      if (std::strcmp(path, RunPath(which)) == 0) {
        capture->created[(*capture->createdCount)++] = which;
      }
    }
  }
  return code;
}
int32_t Read(platform::Handle handle, unsigned char* buffer, int32_t size, int32_t* got) {
  return Native().Read(handle, buffer, size, got);
}
int32_t Write(platform::Handle handle, const unsigned char* bytes, int32_t count) {
  if (handle != CapturedOutput) return Native().Write(handle, bytes, count);
  memory::AppendStandardOutput(bytes, count);  // the session's directory is this thread's
  return 0;
}
int32_t Close(platform::Handle handle) {
  return handle == CapturedOutput ? 0 : Native().Close(handle);
}
platform::FileKind KindOf(platform::Handle handle) {
  return handle == CapturedOutput ? platform::FileKind::Pipe : Native().KindOf(handle);
}
int32_t StandardOutput(platform::Handle* handle) {
  *handle = CapturedOutput;
  return 0;
}

constexpr platform::FileCalls Calls{
    .PrepareProcess = Prepare,
    .OpenToRead = OpenToRead,
    .CreateToWrite = CreateToWrite,
    .Read = Read,
    .Write = Write,
    .Close = Close,
    .KindOf = KindOf,
    .StandardOutput = StandardOutput,
};

}  // namespace in_directory

}  // namespace

const char* RunPath(int32_t which) {
  static constexpr const char* Paths[RunPathCount] = {SampleFilePath,     ReferenceFilePath,
                                                      StatisticsFilePath, CommaTablePath,
                                                      BlankTablePath,     GridIndexTablePath};
  return which >= 0 && which < RunPathCount ? Paths[which] : "";
}

void Session::Reset(bool directoryExists, int32_t diskBytes) {
  memory::UseDirectory(&directory_);
  memory::ResetFiles(directoryExists, diskBytes);
}

bool Session::Put(const char* path, const unsigned char* bytes, int32_t size, bool readOnly,
                  bool unreadable) {
  memory::UseDirectory(&directory_);
  return memory::PutFile(path, bytes, size, readOnly, unreadable);
}

int32_t Session::Run() {
  CallScope scope(directory_);
  // Zero-filled, as the process's state is before the program starts; every file on the
  // directory in memory.
  std::memset(&run_, 0, sizeof run_);
  const platform::FileCalls* calls = &memory::MemoryFileCalls();
  run_.SharedFile.Calls = calls;
  run_.StatisticsFile.Calls = calls;
  run_.StandardOutput.Calls = calls;
  return RunUnderTopLevelHandler(run_, RunDriver);
}

int32_t Session::RunInDirectory(const char* path, int32_t* error) {
  CallScope scope(directory_);
  memory::ResetFiles(true, 0);
  createdCount_ = 0;
  in_directory::Capture capture{created_, &createdCount_};
  *error = platform::EnterRunDirectory(path);
  if (*error != 0) return -1;
  in_directory::capture = &capture;
  std::memset(&run_, 0, sizeof run_);
  run_.SharedFile.Calls = &in_directory::Calls;
  run_.StatisticsFile.Calls = &in_directory::Calls;
  run_.StandardOutput.Calls = &in_directory::Calls;
  const int32_t status = RunUnderTopLevelHandler(run_, RunDriver);
  // A failed run leaves its open file as it is, for the process's exit to close; the host's
  // process goes on, so the descriptor (and its lock) is released here, writing nothing more.
  for (TextFile* file : {&run_.SharedFile, &run_.StatisticsFile}) {
    if ((file->Mode == FileMode::Input || file->Mode == FileMode::Output) && file->OwnsHandle) {
      platform::NativeFileCalls().Close(file->Handle);
      file->Mode = FileMode::Closed;
    }
  }
  platform::LeaveRunDirectory();
  return status;
}

CheckOutcome Session::Check() {
  CheckOutcome outcome{};
  check::CheckResult result;
  {
    CallScope scope(directory_);
    InitNumericEnvironment();
    std::memset(&values_, 0, sizeof values_);
    check::CheckIn(&InMemory);  // this thread's checks are all on a session's directory
    outcome.completes = check::CheckInputFiles(values_, result) &&
                        check::CheckComputation(values_, result, nullptr);
  }
  for (const check::Finding& finding : result.findings) {
    const int64_t line = finding.placed ? finding.place.line : 0;
    const int64_t column = finding.placed ? finding.place.column : 0;
    outcome.findings.push_back(Finding{finding.severity, finding.file, line, column,
                                       finding.placed ? TokenAt(finding.file, line, column) : "",
                                       finding.text});
  }
  return outcome;
}

int32_t Session::FileCount() {
  memory::UseDirectory(&directory_);
  return memory::FileCount();
}

memory::FileView Session::FileAt(int32_t index) {
  memory::UseDirectory(&directory_);
  return memory::FileAt(index);
}

const unsigned char* Session::OutputBytes() { return directory_.standardOutput; }
int32_t Session::OutputSize() { return directory_.state.outputSize; }

// The token's bytes run up to the next blank, line end or end marker.
std::string Session::TokenAt(const std::string& path, int64_t line, int64_t column) {
  memory::FileView view{};
  bool found = false;
  for (int32_t i = 0; i < FileCount() && !found; ++i) {
    view = FileAt(i);
    found = path == view.path;
  }
  if (!found || line < 1 || column < 1) return "";
  int64_t offset = 0;
  for (int64_t at = 1; at < line && offset < view.size; ++offset) {
    unsigned char c = view.bytes[offset];
    if (c == '\r' && offset + 1 < view.size && view.bytes[offset + 1] == '\n') ++offset;
    if (c == '\r' || c == '\n') ++at;
  }
  offset += column - 1;
  std::string token;
  for (; offset < view.size; ++offset) {
    unsigned char c = view.bytes[offset];
    if (c <= LastBlank || c == EndMarker) break;
    token += static_cast<char>(c);
  }
  return token;
}

}  // namespace curves::embed
