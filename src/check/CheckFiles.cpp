/*
 * Supplies two tables of file calls: one forwards to a real input layer and copies what is read to
 * a SourceText, the other takes result files' bytes without opening a file. The calls carry no
 * context argument, so what they work on sits in three per-thread pointers, set through CheckIn,
 * TapInto and SinkInto before the tables are used. The pointers are borrowed: whatever they name
 * must outlive its use or be replaced by null first.
 */
#include "check/CheckFiles.h"

#include "platform/RunStateStorage.h"

namespace curves::check {

namespace {

// Per thread where a host runs checks from many threads (platform/RunStateStorage.h).
CURVES_RUN_STATE const CheckedDirectory* checked = nullptr;
// FileWalk sets this to its own member and clears it in its destructor, so two walks on one thread
// must not overlap.
CURVES_RUN_STATE SourceText* tapped = nullptr;
CURVES_RUN_STATE const ResultSink* sink = nullptr;

// Looked up again on each call, so CheckIn also affects a table already handed out. Changing it
// between an open and its close would pass the handle to a layer that did not issue it.
const platform::FileCalls& InputLayer() {
  return checked != nullptr ? *checked->inputs : platform::NativeFileCalls();
}

int32_t InputPrepare() { return InputLayer().PrepareProcess(); }
int32_t InputOpen(const char* path, platform::Handle* handle) {
  return InputLayer().OpenToRead(path, handle);
}
int32_t InputCreate(const char* path, platform::Handle* handle) {
  return InputLayer().CreateToWrite(path, handle);
}
int32_t TappedRead(platform::Handle handle, unsigned char* buffer, int32_t size, int32_t* got) {
  const int32_t code = InputLayer().Read(handle, buffer, size, got);
  // Passes on the bytes delivered, not the size asked for: a request for 128 that yields 40 shows
  // 40. A failed read shows nothing.
  if (code == 0 && tapped != nullptr) tapped->Take(buffer, *got);
  return code;
}
int32_t InputWrite(platform::Handle handle, const unsigned char* bytes, int32_t count) {
  return InputLayer().Write(handle, bytes, count);
}
int32_t InputClose(platform::Handle handle) { return InputLayer().Close(handle); }
platform::FileKind InputKind(platform::Handle handle) { return InputLayer().KindOf(handle); }
int32_t InputStandardOutput(platform::Handle* handle) {
  return InputLayer().StandardOutput(handle);
}

constexpr platform::FileCalls TappedCalls{
    .PrepareProcess = InputPrepare,
    .OpenToRead = InputOpen,
    .CreateToWrite = InputCreate,
    .Read = TappedRead,
    .Write = InputWrite,
    .Close = InputClose,
    .KindOf = InputKind,
    .StandardOutput = InputStandardOutput,
};

int32_t NoPreparation() { return 0; }
int32_t NoOpen(const char*, platform::Handle* handle) {
  *handle = platform::NoHandle;
  return platform::ErrorAccessDenied;
}
// With no sink, creation succeeds and the bytes are dropped. The handle 1 is only a marker, the
// same for each file, and the sink is never given it; so a sink can tell files apart only if they
// are written one after another.
int32_t SinkCreate(const char* path, platform::Handle* handle) {
  const int32_t code = sink != nullptr ? sink->Create(path) : 0;
  *handle = code == 0 ? 1 : platform::NoHandle;
  return code;
}
// Success with zero bytes, which a reader takes as the end of the data.
int32_t NoRead(platform::Handle, unsigned char*, int32_t, int32_t* got) {
  *got = 0;
  return 0;
}
// The sink's Write returns nothing, so the writer is told of success whatever the sink did.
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

void CheckIn(const CheckedDirectory* directory) { checked = directory; }
const CheckedDirectory* CheckedIn() { return checked; }

const platform::FileCalls& TappedInputCalls() { return TappedCalls; }
void TapInto(SourceText* source) { tapped = source; }

const platform::FileCalls& ResultSinkCalls() { return SinkCalls; }
void SinkInto(const ResultSink* into) { sink = into; }

}  // namespace curves::check
