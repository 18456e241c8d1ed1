#include "text/TextWriter.h"

#include <algorithm>
#include <cstring>

#include "number/RealForm.h"
#include "runtime/Compiler.h"
#include "runtime/DecimalText.h"
#include "runtime/Errors.h"
#include "runtime/IoCheck.h"

namespace curves {

namespace {

// Standard output is a file bound to the empty name; it opens itself on its first write.
bool IsUnopenedStandardOutput(const TextFile& file) {
  return file.Mode == FileMode::Closed && file.Name[0] == '\0';
}

// True when the file can take bytes; otherwise 105 is stored.
bool ReadyForWriting(TextFile& file) {
  if (file.Mode != FileMode::Output && IsUnopenedStandardOutput(file)) CreateForWriting(file);
  if (file.Mode == FileMode::Output) return true;
  LastIoCode = IoCode::NotOpenForWriting;
  return false;
}

}  // namespace

void CreateForWriting(TextFile& file) {
  if (file.Mode == FileMode::None) {
    LastIoCode = IoCode::NeverNamed;
    return;
  }
  // A close failure is stored, and the creation goes on regardless.
  if (file.Mode == FileMode::Input || file.Mode == FileMode::Output) CloseFile(file);

  // A file read before keeps the reader's place and its block's end until here: with End 0
  // no read walks over the bytes past the place the next byte is written at.
  file.Mode = FileMode::Output;
  file.Position = 0;
  file.End = 0;
  file.HandEachLine = false;

  // The layer named once for the file's life, so that no hand-over asks for it (HandOverBuffer
  // takes it as it stands); the native one is the default.
  if (file.Calls == nullptr) file.Calls = &platform::NativeFileCalls();
  const platform::FileCalls& calls = *file.Calls;
  platform::Handle handle = platform::NoHandle;
  // The process's standard output outlives every CloseFile.
  file.OwnsHandle = file.Name[0] != '\0';
  int32_t code = file.OwnsHandle ? calls.CreateToWrite(file.Name, &handle)
                                 : calls.StandardOutput(&handle);
  if (code != 0) {
    file.Mode = FileMode::Closed;
    LastIoCode = code;
    return;
  }
  file.Handle = handle;

  switch (calls.KindOf(handle)) {
    case platform::FileKind::Unknown:
      calls.Close(handle);
      file.Mode = FileMode::Closed;
      LastIoCode = IoCode::NotOpenForWriting;
      break;
    case platform::FileKind::Character:
      // A console shows each line as it ends.
      file.HandEachLine = true;
      break;
    case platform::FileKind::Disk:
    case platform::FileKind::Pipe:
      break;
  }
}

namespace {

// Texts up to this length are copied byte by byte, without the library call: the gap of two
// blanks, the line end.
constexpr int32_t ShortText = 4;

// A text that fits into the buffer without filling it only joins the waiting bytes: the same
// bytes as through the general steps, which hand nothing over then. False, with nothing
// written, for any other case.
bool JoinShortText(TextFile& file, const char* text, int32_t length) {
  const int32_t position = file.Position;
  if (file.Mode != FileMode::Output || length > ShortText ||
      TextFile::BufferCapacity - position <= length) {
    return false;
  }
  unsigned char* out = file.Buffer() + position;
  switch (length) {
    case 4: out[3] = static_cast<unsigned char>(text[3]); [[fallthrough]];
    case 3: out[2] = static_cast<unsigned char>(text[2]); [[fallthrough]];
    case 2: out[1] = static_cast<unsigned char>(text[1]); [[fallthrough]];
    case 1: out[0] = static_cast<unsigned char>(text[0]); [[fallthrough]];
    default: break;
  }
  file.Position = position + length;
  return true;
}

// The general steps, out of line so that the short case above keeps its call cheap.
CURVES_NOINLINE void WriteAnyText(TextFile& file, const char* text, int32_t length) {
  if (!ReadyForWriting(file)) return;
  CURVES_ASSERT(file.Position >= 0 && file.Position <= TextFile::BufferCapacity);
  int32_t done = 0;
  for (;;) {
    const int32_t room = TextFile::BufferCapacity - file.Position;
    const int32_t rest = length - done;
    const int32_t count = std::min(room, rest);
    std::memcpy(file.Buffer() + file.Position, text + done, static_cast<std::size_t>(count));
    file.Position += count;
    done += count;
    // Strictly greater: a text that fills the buffer exactly is handed over at once.
    if (room > rest) return;
    if (int32_t code = HandOverBuffer(file); code != 0) {
      LastIoCode = code;  // the rest of the text is dropped
      return;
    }
  }
}

}  // namespace

void WriteText(TextFile& file, const char* text, int32_t length) {
  if (JoinShortText(file, text, length)) return;
  WriteAnyText(file, text, length);
}

void WriteChar(TextFile& file, unsigned char byte) {
  if (!ReadyForWriting(file)) return;
  // A byte that fills the buffer leaves it full: the block goes out with the next write.
  if (file.Position == TextFile::BufferCapacity) {
    if (int32_t code = HandOverBuffer(file); code != 0) {
      LastIoCode = code;
      return;
    }
  }
  file.Buffer()[file.Position++] = byte;
}

void WriteLine(TextFile& file) {
  constexpr char LineEnd[] = "\r\n";
  if (file.Mode == FileMode::Output && TextFile::BufferCapacity - file.Position > 2) {
    // Room for both bytes without filling the buffer: they join the waiting ones.
    file.Buffer()[file.Position] = '\r';
    file.Buffer()[file.Position + 1] = '\n';
    file.Position += 2;
  } else {
    WriteText(file, LineEnd, 2);
  }
  if (file.Mode != FileMode::Output) {
    LastIoCode = IoCode::NotOpen;
    return;
  }
  if (file.HandEachLine) {
    if (int32_t code = HandOverBuffer(file); code != 0) LastIoCode = code;
  }
}

void WriteInteger(TextFile& file, int32_t value) {
  static_assert(IntegerFormWidth <= PlacedTextCapacity);
  if (file.Mode == FileMode::Output) {
    TakePlacedText(file, FormatDecimal(value, reinterpret_cast<char*>(TextPlace(file))));
    return;
  }
  char text[IntegerFormWidth];
  const int length = FormatDecimal(value, text);
  WriteText(file, text, length);
}

void WriteReal(TextFile& file, Extended value) {
  static_assert(RealFormWidth <= PlacedTextCapacity);
  if (file.Mode == FileMode::Output) {
    FormatReal(value, reinterpret_cast<char*>(TextPlace(file)));
    TakePlacedText(file, RealFormWidth);
    return;
  }
  char text[RealFormWidth];
  FormatReal(value, text);
  WriteText(file, text, RealFormWidth);
}

void WriteRealForm(TextFile& file, const char* form) {
  if (file.Mode == FileMode::Output) {
    std::memcpy(TextPlace(file), form, RealFormWidth);
    TakePlacedText(file, RealFormWidth);
    return;
  }
  WriteText(file, form, RealFormWidth);
}

void HandOverPlacedBlock(TextFile& file) {
  // HandOverBuffer of the full block, its steps here (no call a block): the position is 0
  // before the call, so a failed block is lost and the rest of the text dropped.
  const int32_t past = file.Position - TextFile::BufferCapacity;
  CURVES_ASSERT(past >= 0 && past <= TextFile::SpillCapacity);
  file.Position = 0;
  if (int32_t code = FileLayer(file).Write(file.Handle, file.Buffer(), TextFile::BufferCapacity);
      code != 0) {
    LastIoCode = code;
    return;
  }
  // The whole spill, whatever part of it the text reached.
  std::memcpy(file.Buffer(), file.Buffer() + TextFile::BufferCapacity, TextFile::SpillCapacity);
  file.Position = past;
}

}  // namespace curves
