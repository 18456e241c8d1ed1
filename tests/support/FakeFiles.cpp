#include "support/FakeFiles.h"

#include <algorithm>

namespace curves::testing {

namespace {

using platform::Handle;

FakeFiles* active = nullptr;
constexpr Handle StdoutHandle = 1;

Handle FakeCreate(const char* path, platform::Access access, platform::Share,
                  platform::Disposition disposition) {
  FakeFiles& f = *active;
  std::string name = path;
  if (auto failure = f.openFailures.find(name); failure != f.openFailures.end()) {
    f.lastError = failure->second;
    return platform::InvalidHandle;
  }
  if (disposition == platform::Disposition::OpenExisting) {
    if (f.files.find(name) == f.files.end()) {
      f.lastError = platform::ErrorFileNotFound;
      return platform::InvalidHandle;
    }
  } else {
    f.files[name].clear();
  }
  Handle h = f.nextHandle++;
  f.handles[h] = FakeFiles::Open{name, 0, access == platform::Access::GenericWrite};
  ++f.openHandles;
  return h;
}

bool FakeRead(Handle h, unsigned char* buffer, int32_t size, int32_t* got) {
  FakeFiles& f = *active;
  ++f.readCalls;
  f.largestRead = std::max(f.largestRead, size);
  *got = 0;
  if (f.failReadAt != 0 && f.readCalls == f.failReadAt) {
    f.lastError = f.readFailureCode;
    return false;
  }
  auto open = f.handles.find(h);
  if (open == f.handles.end()) {
    f.lastError = 6;
    return false;
  }
  const std::string& data = f.files[open->second.path];
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size),
                                        data.size() - open->second.readOffset);
  std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(open->second.readOffset), n, buffer);
  open->second.readOffset += n;
  *got = static_cast<int32_t>(n);
  return true;
}

bool FakeWrite(Handle h, const unsigned char* bytes, int32_t count) {
  FakeFiles& f = *active;
  ++f.writeCalls;
  std::string path;
  if (h != StdoutHandle) {
    auto open = f.handles.find(h);
    if (open == f.handles.end()) {
      f.lastError = 6;
      return false;
    }
    path = open->second.path;
  }
  f.writes.push_back({path, count});
  bool fails = (h == StdoutHandle) ? f.stdoutFails
                                   : (f.failWriteFrom != 0 && f.writeCalls >= f.failWriteFrom);
  if (fails) {
    f.lastError = f.writeFailureCode;
    return false;
  }
  std::string& target = (h == StdoutHandle) ? f.stdoutBytes : f.files[path];
  target.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
  return true;
}

bool FakeClose(Handle h) {
  FakeFiles& f = *active;
  if (f.handles.erase(h) == 0) {
    f.lastError = 6;
    return false;
  }
  --f.openHandles;
  if (f.closeFailureCode != 0) {
    f.lastError = f.closeFailureCode;
    return false;
  }
  return true;
}

platform::FileType FakeType(Handle h) {
  FakeFiles& f = *active;
  if (h == StdoutHandle) return f.stdoutType;
  return f.handles.count(h) != 0 ? platform::FileType::Disk : platform::FileType::Unknown;
}

Handle FakeStdHandle() { return StdoutHandle; }

int32_t FakeLastError() { return active->lastError; }

constexpr platform::FileCalls FakeCalls = {FakeCreate, FakeRead,      FakeWrite,    FakeClose,
                                           FakeType,   FakeStdHandle, FakeLastError};

}  // namespace

FakeFilesScope::FakeFilesScope(FakeFiles& fake) { active = &fake; }

FakeFilesScope::FakeFilesScope(FakeFiles& fake, RunState& run) : FakeFilesScope(fake) {
  for (TextFile* file : {&run.SharedFile, &run.StatisticsFile, &run.StandardOutput}) {
    file->Calls = &FakeCalls;
  }
}

FakeFilesScope::~FakeFilesScope() { active = nullptr; }

const platform::FileCalls* FakeFilesScope::Calls() { return &FakeCalls; }

}  // namespace curves::testing
