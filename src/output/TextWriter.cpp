#include "output/TextWriter.h"

#include "output/RealForm.h"
#include "runtime/DecimalText.h"
#include "runtime/IoCheck.h"

namespace curves {

namespace {

using platform::Files;

constexpr int32_t NotOpenForWriting = 105;
constexpr int32_t LineOnFileNotOpen = 103;
constexpr int32_t NeverNamed = 102;

// Fixed local buffers of the number forms: nothing is allocated per number.
constexpr int IntegerFormBuffer = 32;
constexpr int RealFormBuffer = 256;
static_assert(DecimalTextCapacity <= IntegerFormBuffer && RealFormWidth <= RealFormBuffer);

// The write side's transfer: hands the waiting bytes over in one call. The position is reset
// before the call, so a failed block is lost rather than offered again.
int32_t TransferWaitingBytes(TextFile& file) {
  if (file.Position == 0) return 0;
  const int32_t count = file.Position;
  file.Position = 0;
  return Files().WriteFile(file.Handle, file.Buffer, count) ? 0 : Files().GetLastError();
}

// Standard output is a file bound to the empty name; it opens itself on its first write.
bool IsUnopenedStandardOutput(const TextFile& file) {
  return file.Mode == FileMode::Closed && file.Name[0] == '\0';
}

// True when the file can take bytes; otherwise 105 is stored.
bool ReadyForWriting(TextFile& file) {
  if (file.Mode != FileMode::Output && IsUnopenedStandardOutput(file)) CreateForWriting(file);
  if (file.Mode == FileMode::Output) return true;
  LastIoCode = NotOpenForWriting;
  return false;
}

}  // namespace

void CreateForWriting(TextFile& file) {
  if (file.Mode == FileMode::None) {
    LastIoCode = NeverNamed;
    return;
  }
  // A close failure is stored, and the creation goes on regardless.
  if (file.Mode == FileMode::Input || file.Mode == FileMode::Output) CloseFile(file);

  file.Mode = FileMode::Output;
  file.Position = 0;
  file.End = 0;
  file.Transfer = TransferWaitingBytes;
  file.LineEnd = nullptr;
  file.Close = CloseHandleAction;

  platform::Handle handle;
  if (file.Name[0] != '\0') {
    handle = Files().CreateFileA(file.Name, platform::Access::GenericWrite,
                                 platform::Share::Read, platform::Disposition::CreateAlways);
  } else {
    handle = Files().GetStdHandle();
    file.Close = nullptr;  // the process's standard output outlives every CloseFile
  }
  if (handle == platform::InvalidHandle) {
    file.Mode = FileMode::Closed;
    LastIoCode = Files().GetLastError();
    return;
  }
  file.Handle = handle;

  switch (Files().GetFileType(handle)) {
    case platform::FileType::Unknown:
      Files().CloseHandle(handle);
      file.Mode = FileMode::Closed;
      LastIoCode = NotOpenForWriting;
      break;
    case platform::FileType::Char:
      // A console shows each line as it ends.
      file.LineEnd = TransferWaitingBytes;
      break;
    case platform::FileType::Disk:
    case platform::FileType::Pipe:
      break;
  }
}

void WriteText(TextFile& file, const char* text, int32_t length) {
  if (!ReadyForWriting(file)) return;
  int32_t done = 0;
  for (;;) {
    const int32_t room = TextFile::BufferCapacity - file.Position;
    const int32_t rest = length - done;
    // Strictly greater: a text that fills the buffer exactly is handed over at once.
    const int32_t count = room > rest ? rest : room;
    for (int32_t i = 0; i < count; ++i) {
      file.Buffer[file.Position + i] = static_cast<unsigned char>(text[done + i]);
    }
    file.Position += count;
    done += count;
    if (room > rest) return;
    if (int32_t code = file.Transfer(file); code != 0) {
      LastIoCode = code;  // the rest of the text is dropped
      return;
    }
  }
}

void WriteChar(TextFile& file, unsigned char byte) {
  if (!ReadyForWriting(file)) return;
  // A byte that fills the buffer leaves it full: the block goes out with the next write.
  if (file.Position == TextFile::BufferCapacity) {
    if (int32_t code = file.Transfer(file); code != 0) {
      LastIoCode = code;
      return;
    }
  }
  file.Buffer[file.Position++] = byte;
}

void WriteLine(TextFile& file) {
  WriteText(file, "\r\n", 2);
  if (file.Mode != FileMode::Output) {
    LastIoCode = LineOnFileNotOpen;
    return;
  }
  if (file.LineEnd != nullptr) {
    if (int32_t code = file.LineEnd(file); code != 0) LastIoCode = code;
  }
}

void WriteInteger(TextFile& file, int32_t value) {
  char text[IntegerFormBuffer];
  const int length = FormatDecimal(value, text);
  WriteText(file, text, length);
}

void WriteReal(TextFile& file, Extended value) {
  char text[RealFormBuffer];
  FormatReal(value, text);
  WriteText(file, text, RealFormWidth);
}

}  // namespace curves
