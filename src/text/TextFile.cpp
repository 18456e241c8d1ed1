#include "text/TextFile.h"

#include "runtime/Errors.h"
#include "runtime/IoCheck.h"

namespace curves {

int32_t RefillBuffer(TextFile& file) {
  file.BufferStart += file.End;
  file.Position = 0;
  file.End = 0;
  int32_t got = 0;
  if (int32_t code = FileLayer(file).Read(file.Handle, file.Buffer(), TextFile::BufferCapacity, &got);
      code != 0) {
    return code == platform::ErrorBrokenPipe ? 0 : code;
  }
  file.End = got;
  return 0;
}

int32_t HandOverBuffer(TextFile& file) {
  if (file.Position == 0) return 0;
  const int32_t count = file.Position;
  file.Position = 0;
  // CreateForWriting names the layer, so a file it opened never asks for the native one here.
  const platform::FileCalls* calls = file.Calls;
  if (calls == nullptr) [[unlikely]]
    calls = &platform::NativeFileCalls();
  return calls->Write(file.Handle, file.Buffer(), count);
}

void BindFileName(TextFile& file, const char* path) {
  int32_t n = 0;
  while (n < TextFile::NameCapacity && path[n] != '\0') {
    file.Name[n] = path[n];
    ++n;
  }
  file.Name[n] = '\0';
  file.Mode = FileMode::Closed;
  file.Handle = platform::NoHandle;
  file.Position = 0;
  file.End = 0;
  file.BufferStart = 0;
  file.HandEachLine = false;
  file.OwnsHandle = false;
}

void OpenForReading(TextFile& file) {
  if (file.Mode == FileMode::None) {
    LastIoCode = IoCode::NeverNamed;
    return;
  }
  if (file.Mode == FileMode::Input || file.Mode == FileMode::Output) CloseFile(file);
  file.Position = 0;
  file.End = 0;
  file.BufferStart = 0;
  platform::Handle handle = platform::NoHandle;
  if (int32_t code = FileLayer(file).OpenToRead(file.Name, &handle); code != 0) {
    file.Mode = FileMode::Closed;
    LastIoCode = code;
    return;
  }
  file.Handle = handle;
  file.Mode = FileMode::Input;
  file.HandEachLine = false;
  file.OwnsHandle = true;
}

void CloseFile(TextFile& file) {
  if (file.Mode != FileMode::Input && file.Mode != FileMode::Output) {
    LastIoCode = IoCode::NotOpen;
    return;
  }
  if (file.Mode == FileMode::Output) {
    // The last bytes go out first; if they cannot, the file stays open for writing.
    if (int32_t code = HandOverBuffer(file); code != 0) {
      LastIoCode = code;
      return;
    }
  }
  // Standard output is never released and stays open.
  if (!file.OwnsHandle) return;
  file.Mode = FileMode::Closed;
  if (int32_t code = FileLayer(file).Close(file.Handle); code != 0) LastIoCode = code;
}

}  // namespace curves
