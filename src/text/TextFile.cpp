#include "text/TextFile.h"

#include <cstring>

#include "runtime/Assert.h"
#include "runtime/Errors.h"
#include "runtime/IoCheck.h"

namespace curves {

int32_t RefillBuffer(TextFile& file) {
  // The carried bytes keep their offsets in the file: ReadOffset is BufferStart + Position.
  // The 64 bytes before the block's end move whole, a copy of fixed size; they always lie in
  // Bytes, and the carried ones are the last of them.
  const int32_t carried = file.End - file.Position;
  CURVES_ASSERT(carried >= 0 && carried <= TextFile::CarryCapacity);
  unsigned char* const block = file.Buffer();
  // Through a copy in registers: the two places overlap while the block holds fewer than 128.
  unsigned char moved[TextFile::CarryCapacity];
  std::memcpy(moved, block + file.End - TextFile::CarryCapacity, sizeof moved);
  std::memcpy(block - TextFile::CarryCapacity, moved, sizeof moved);
  file.BufferStart += file.End;
  file.Position = -carried;
  file.End = 0;
  int32_t got = 0;
  const int32_t code = FileLayer(file).Read(file.Handle, block, TextFile::BufferCapacity, &got);
  // The layer's contract: at most the bytes asked for, which the block and its stop byte hold.
  CURVES_ASSERT(got >= 0 && got <= TextFile::BufferCapacity);
  if (code != 0 && code != platform::ErrorBrokenPipe) {
    block[0] = BlockStop;
    return code;
  }
  if (code != 0 || got == 0) {
    // The end of the file stays in the block, so every later read meets it again.
    block[0] = EndMarker;
    got = 1;
  }
  file.End = got;
  block[got] = BlockStop;
  return 0;
}

int32_t HandOverBuffer(TextFile& file) {
  if (file.Position == 0) return 0;
  const int32_t count = file.Position;
  file.Position = 0;
  // Only a file open for writing has bytes waiting, and CreateForWriting named its layer.
  return file.Calls->Write(file.Handle, file.Buffer(), count);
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
  file.Buffer()[0] = BlockStop;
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
