#include "check/CheckFiles.h"

namespace curves::check {

namespace {

SourceText* tapped = nullptr;
const ResultSink* sink = nullptr;

int32_t TappedRead(platform::Handle handle, unsigned char* buffer, int32_t size, int32_t* got) {
  const int32_t code = platform::NativeFileCalls().Read(handle, buffer, size, got);
  if (code == 0 && tapped != nullptr) tapped->Take(buffer, *got);
  return code;
}

const platform::FileCalls& MakeTapped() {
  static const platform::FileCalls calls = [] {
    platform::FileCalls native = platform::NativeFileCalls();
    native.Read = TappedRead;
    return native;
  }();
  return calls;
}

int32_t NoPreparation() { return 0; }
int32_t NoOpen(const char*, platform::Handle* handle) {
  *handle = platform::NoHandle;
  return platform::ErrorAccessDenied;
}
int32_t SinkCreate(const char* path, platform::Handle* handle) {
  const int32_t code = sink != nullptr ? sink->Create(path) : 0;
  *handle = code == 0 ? 1 : platform::NoHandle;
  return code;
}
int32_t NoRead(platform::Handle, unsigned char*, int32_t, int32_t* got) {
  *got = 0;
  return 0;
}
int32_t TakeWrite(platform::Handle, const unsigned char* bytes, int32_t count) {
  if (sink != nullptr) sink->Write(bytes, count);
  return 0;
}
int32_t SinkClose(platform::Handle) {
  if (sink != nullptr) sink->Close();
  return 0;
}
platform::FileKind DiskKind(platform::Handle) { return platform::FileKind::Disk; }
int32_t NoStandardOutput(platform::Handle* handle) {
  *handle = platform::NoHandle;
  return platform::ErrorAccessDenied;
}

constexpr platform::FileCalls SinkCalls{
    .PrepareProcess = NoPreparation,
    .OpenToRead = NoOpen,
    .CreateToWrite = SinkCreate,
    .Read = NoRead,
    .Write = TakeWrite,
    .Close = SinkClose,
    .KindOf = DiskKind,
    .StandardOutput = NoStandardOutput,
};

}  // namespace

const platform::FileCalls& TappedInputCalls() { return MakeTapped(); }
void TapInto(SourceText* source) { tapped = source; }

const platform::FileCalls& ResultSinkCalls() { return SinkCalls; }
void SinkInto(const ResultSink* into) { sink = into; }

}  // namespace curves::check
