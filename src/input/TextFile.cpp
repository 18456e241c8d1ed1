/*
 * Moves a text file between closed and open for reading, and passes its buffer to and from the
 * platform's file calls. BindFileName must come first, since opening an unnamed file only stores
 * 102. Opening and closing report failures through LastIoCode and leave it untouched on success,
 * while the two buffer functions return their code.
 */
#include "input/TextFile.h"

#include "runtime/IoCheck.h"

namespace curves {

namespace {

constexpr int32_t NeverNamed = 102;
constexpr int32_t NotOpen = 103;

}  // namespace

int32_t RefillBuffer(TextFile& file) {
  // Adds the old buffer's length before End is cleared, so BufferStart stays the file offset of
  // Buffer[0]: after 128 bytes and a refill it is 128.
  file.BufferStart += file.End;
  file.Position = 0;
  file.End = 0;
  int32_t got = 0;
  const platform::FileCalls& calls = FileLayer(file);
  if (!calls.ReadFile(file.Handle, file.Buffer, TextFile::BufferCapacity, &got)) {
    int32_t code = calls.GetLastError();
    // A broken pipe counts as end of data: code 0 with End still 0.
    return code == platform::ErrorBrokenPipe ? 0 : code;
  }
  file.End = got;
  return 0;
}

int32_t HandOverBuffer(TextFile& file) {
  if (file.Position == 0) return 0;
  const int32_t count = file.Position;
  // Emptied before the write, so bytes of a failed write are not handed over again.
  file.Position = 0;
  const platform::FileCalls& calls = FileLayer(file);
  return calls.WriteFile(file.Handle, file.Buffer, count) ? 0 : calls.GetLastError();
}

void BindFileName(TextFile& file, const char* path) {
  int32_t n = 0;
  while (n < TextFile::NameCapacity && path[n] != '\0') {
    file.Name[n] = path[n];
    ++n;
  }
  // Fits even a name cut at 259, as Name has one byte more.
  file.Name[n] = '\0';
  file.Mode = FileMode::Closed;
  file.Handle = platform::InvalidHandle;
  file.Position = 0;
  file.End = 0;
  file.BufferStart = 0;
  file.HandEachLine = false;
  file.OwnsHandle = false;
}

void OpenForReading(TextFile& file) {
  if (file.Mode == FileMode::None) {
    LastIoCode = NeverNamed;
    return;
  }
  if (file.Mode == FileMode::Input || file.Mode == FileMode::Output) CloseFile(file);
  file.Position = 0;
  file.End = 0;
  file.BufferStart = 0;
  const platform::FileCalls& calls = FileLayer(file);
  platform::Handle handle = calls.CreateFileA(file.Name, platform::Access::GenericRead,
                                              platform::Share::Read,
                                              platform::Disposition::OpenExisting);
  if (handle == platform::InvalidHandle) {
    file.Mode = FileMode::Closed;
    LastIoCode = calls.GetLastError();
    return;
  }
  file.Handle = handle;
  file.Mode = FileMode::Input;
  file.HandEachLine = false;
  file.OwnsHandle = true;
}

void CloseFile(TextFile& file) {
  if (file.Mode != FileMode::Input && file.Mode != FileMode::Output) {
    LastIoCode = NotOpen;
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
  // Set before the handle is released, so a failing release still leaves the file closed.
  file.Mode = FileMode::Closed;
  const platform::FileCalls& calls = FileLayer(file);
  if (!calls.CloseHandle(file.Handle)) LastIoCode = calls.GetLastError();
}

}  // namespace curves
