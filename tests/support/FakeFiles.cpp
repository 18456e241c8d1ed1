/*
 * Implements the platform's file calls over maps and strings in memory. The calls are plain
 * functions without a context argument, so they find their state through `active`, which a
 * FakeFilesScope sets and clears. All but FakePrepare pass through Enter, which logs the call and
 * decides whether the injected fault hits it, before any file contents change.
 */
#include "support/FakeFiles.h"

#include <algorithm>

namespace curves::testing {

namespace {

using platform::Handle;

FakeFiles* active = nullptr;
constexpr Handle StdoutHandle = 1;
constexpr int32_t ErrorInvalidHandle = 6;

// Standard output gives an empty path, so its log entries are the bare kind; an unknown or closed
// handle logs as "?".
std::string PathOf(const FakeFiles& f, Handle h) {
  if (h == StdoutHandle) return "";
  auto open = f.handles.find(h);
  return open != f.handles.end() ? open->second.path : "?";
}

// Logs the call and gives the fault's code when this call is to fail, else 0.
int32_t Enter(const std::string& kind, const std::string& path) {
  FakeFiles& f = *active;
  f.log.push_back(path.empty() ? kind : kind + " " + path);
  // The call is already in the log, so the size is its 1-based number. With fault.call = 3 the
  // third call fails, and with fromThenOn the fourth and later ones too.
  const int32_t number = static_cast<int32_t>(f.log.size());
  const FakeFault& fault = f.fault;
  if (fault.call == 0) return 0;
  bool fails = fault.fromThenOn ? number >= fault.call : number == fault.call;
  return fails ? fault.code : 0;
}

// Bypasses Enter, so preparing the process does not shift the numbers that fault.call refers to.
int32_t FakePrepare() {
  active->prepared = true;
  return 0;
}

int32_t FakeOpen(const char* path, Handle* handle, bool writing) {
  FakeFiles& f = *active;
  *handle = platform::NoHandle;
  std::string name = path;
  if (int32_t code = Enter(writing ? "CreateToWrite" : "OpenToRead", name); code != 0) return code;
  if (writing) {
    // Creates the entry or truncates an existing one. An injected fault has returned before this,
    // leaving the old contents as they were.
    f.files[name].clear();
  } else if (f.files.find(name) == f.files.end()) {
    return platform::ErrorFileNotFound;
  }
  // Numbers start at 10 and only go up, so they stay clear of StdoutHandle and a closed handle is
  // not given out again; using one later yields ErrorInvalidHandle.
  Handle h = f.nextHandle++;
  f.handles[h] = FakeFiles::Open{name, 0, writing};
  ++f.openHandles;
  *handle = h;
  return 0;
}

int32_t FakeOpenToRead(const char* path, Handle* handle) { return FakeOpen(path, handle, false); }
int32_t FakeCreateToWrite(const char* path, Handle* handle) { return FakeOpen(path, handle, true); }

int32_t FakeRead(Handle h, unsigned char* buffer, int32_t size, int32_t* got) {
  FakeFiles& f = *active;
  *got = 0;
  ++f.readCalls;
  f.largestRead = std::max(f.largestRead, size);
  if (int32_t code = Enter("Read", PathOf(f, h)); code != 0) return code;
  auto open = f.handles.find(h);
  if (open == f.handles.end()) return ErrorInvalidHandle;
  const std::string& data = f.files[open->second.path];
  // With 10 bytes stored, readChunk 4 and size 8, successive reads give 4, 4, 2 and then 0 bytes.
  // End of file is that 0 with a success code.
  const int32_t asked = f.readChunk > 0 ? std::min(size, f.readChunk) : size;
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(asked),
                                        data.size() - open->second.readOffset);
  std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(open->second.readOffset), n, buffer);
  open->second.readOffset += n;
  *got = static_cast<int32_t>(n);
  return 0;
}

// All the bytes or none, as the native layers promise.
int32_t FakeWrite(Handle h, const unsigned char* bytes, int32_t count) {
  FakeFiles& f = *active;
  const std::string path = PathOf(f, h);
  // Recorded before the fault check, so a failed write is listed here although none of its bytes
  // reach the target.
  f.writes.push_back({path, count});
  if (int32_t code = Enter("Write", path); code != 0) return code;
  if (h != StdoutHandle && f.handles.count(h) == 0) return ErrorInvalidHandle;
  std::string& target = (h == StdoutHandle) ? f.stdoutBytes : f.files[path];
  target.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
  return 0;
}

// The handle is released whatever the result, as the native layers do.
int32_t FakeClose(Handle h) {
  FakeFiles& f = *active;
  // The path must be looked up before the handle is erased below, or the log would show "?".
  int32_t code = Enter("Close", PathOf(f, h));
  if (h == StdoutHandle) return code;
  if (f.handles.erase(h) == 0) return ErrorInvalidHandle;
  --f.openHandles;
  return code;
}

platform::FileKind FakeKindOf(Handle h) {
  FakeFiles& f = *active;
  // This call has no error code to return, so an injected fault shows up as Unknown.
  if (Enter("KindOf", PathOf(f, h)) != 0) return platform::FileKind::Unknown;
  if (h == StdoutHandle) return f.stdoutKind;
  auto open = f.handles.find(h);
  if (open == f.handles.end()) return platform::FileKind::Unknown;
  auto kind = f.kinds.find(open->second.path);
  return kind != f.kinds.end() ? kind->second : platform::FileKind::Disk;
}

int32_t FakeStandardOutput(Handle* handle) {
  *handle = platform::NoHandle;
  if (int32_t code = Enter("StandardOutput", ""); code != 0) return code;
  *handle = StdoutHandle;
  return 0;
}

constexpr platform::FileCalls FakeCalls = {
    .PrepareProcess = FakePrepare,
    .OpenToRead = FakeOpenToRead,
    .CreateToWrite = FakeCreateToWrite,
    .Read = FakeRead,
    .Write = FakeWrite,
    .Close = FakeClose,
    .KindOf = FakeKindOf,
    .StandardOutput = FakeStandardOutput,
};

}  // namespace

int32_t FakeFiles::CallNumber(const std::string& prefix, int32_t occurrence) const {
  for (std::size_t i = 0; i < log.size(); ++i) {
    // `occurrence` counts down on matching entries only. For the log "OpenToRead a", "Read a",
    // "Read a", the prefix "Read" with occurrence 2 gives 3.
    if (log[i].compare(0, prefix.size(), prefix) == 0 && --occurrence == 0) {
      return static_cast<int32_t>(i + 1);
    }
  }
  return 0;
}

FakeFilesScope::FakeFilesScope(FakeFiles& fake) { active = &fake; }

FakeFilesScope::FakeFilesScope(FakeFiles& fake, RunState& run) : FakeFilesScope(fake) {
  // Only these three files are redirected; another TextFile needs Calls() set by the test.
  for (TextFile* file : {&run.SharedFile, &run.StatisticsFile, &run.StandardOutput}) {
    file->Calls = &FakeCalls;
  }
}

// Resets to null rather than to an earlier fake, so scopes must not nest.
FakeFilesScope::~FakeFilesScope() { active = nullptr; }

const platform::FileCalls* FakeFilesScope::Calls() { return &FakeCalls; }

}  // namespace curves::testing
