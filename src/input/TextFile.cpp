#include "input/TextFile.h"

#include "runtime/IoCheck.h"

namespace curves {

namespace {

using platform::Files;

// The read side's transfer: refill the buffer with up to 128 bytes. A broken pipe is the end
// of the data, not a failure.
int32_t RefillBuffer(TextFile& file) {
  file.Position = 0;
  file.End = 0;
  int32_t got = 0;
  if (!Files().ReadFile(file.Handle, file.Buffer, TextFile::BufferCapacity, &got)) {
    int32_t code = Files().GetLastError();
    return code == platform::ErrorBrokenPipe ? 0 : code;
  }
  file.End = got;
  return 0;
}

}  // namespace

int32_t CloseHandleAction(TextFile& file) {
  file.Mode = FileMode::Closed;
  return Files().CloseHandle(file.Handle) ? 0 : Files().GetLastError();
}

void BindFileName(TextFile& file, const char* path) {
  int32_t n = 0;
  while (n < TextFile::NameCapacity && path[n] != '\0') {
    file.Name[n] = path[n];
    ++n;
  }
  file.Name[n] = '\0';
  file.Mode = FileMode::Closed;
  file.Handle = platform::InvalidHandle;
  file.BufferSize = TextFile::BufferCapacity;
  file.Position = 0;
  file.End = 0;
  file.Transfer = nullptr;
  file.LineEnd = nullptr;
  file.Close = nullptr;
}

void OpenForReading(TextFile& file) {
  if (file.Mode == FileMode::None) {
    LastIoCode = 102;
    return;
  }
  if (file.Mode == FileMode::Input || file.Mode == FileMode::Output) CloseFile(file);
  file.Position = 0;
  file.End = 0;
  platform::Handle handle = Files().CreateFileA(file.Name, platform::Access::GenericRead,
                                                platform::Share::Read,
                                                platform::Disposition::OpenExisting);
  if (handle == platform::InvalidHandle) {
    file.Mode = FileMode::Closed;
    LastIoCode = Files().GetLastError();
    return;
  }
  file.Handle = handle;
  file.Mode = FileMode::Input;
  file.Transfer = RefillBuffer;
  file.LineEnd = nullptr;
  file.Close = CloseHandleAction;
}

void CloseFile(TextFile& file) {
  if (file.Mode != FileMode::Input && file.Mode != FileMode::Output) {
    LastIoCode = 103;
    return;
  }
  if (file.Mode == FileMode::Output) {
    // The last bytes go out first; if they cannot, the file stays open for writing.
    if (int32_t code = file.Transfer(file); code != 0) {
      LastIoCode = code;
      return;
    }
  }
  // Standard output has no close action and stays open.
  if (file.Close != nullptr) {
    if (int32_t code = file.Close(file); code != 0) LastIoCode = code;
  }
}

}  // namespace curves
