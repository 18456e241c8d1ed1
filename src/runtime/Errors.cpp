/*
 * Maps I/O codes to message text and fills the fixed buffer inside each error object. Constructor
 * texts and table texts both pass through CopyMessage, which bounds their length; unlisted codes
 * are formatted in place.
 */
#include "runtime/Errors.h"

#include <cstring>

#include "platform/FileCalls.h"
#include "runtime/DecimalText.h"

namespace curves {

namespace {

struct IoMessage {
  int32_t code;
  const char* text;
};

// Searched in order; a code not listed gets the generic text.
constexpr IoMessage IoMessages[] = {
    {platform::ErrorFileNotFound, "File not found"},
    {platform::ErrorPathNotFound, "Invalid filename"},
    {platform::ErrorTooManyOpenFiles, "Too many open files"},
    {platform::ErrorAccessDenied, "File access denied"},
    {IoCode::ReadPastEnd, "Read beyond end of file"},
    {IoCode::DiskFull, "Disk full"},
    {IoCode::InvalidNumber, "Invalid numeric input"},
};

// Needs a non-null, terminated text that does not overlap out.
void CopyMessage(char* out, const char* text) {
  std::size_t n = std::strlen(text);
  // Cuts longer text to 63 characters, keeping the last of the 64 bytes for the terminator.
  if (n > Exception::MessageCapacity - 1) n = Exception::MessageCapacity - 1;
  std::memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace

Exception::Exception(const char* message, const void* address) noexcept : address_(address) {
  CopyMessage(message_, message);
}

void FormatIoMessage(int32_t ioCode, char* out) {
  for (const IoMessage& m : IoMessages) {
    if (m.code == ioCode) {
      CopyMessage(out, m.text);
      return;
    }
  }
  static constexpr char Prefix[] = "I/O error ";
  // Leaves out the prefix's terminator, so the digits start at offset 10; code 102 puts the final
  // zero at 13.
  std::memcpy(out, Prefix, sizeof Prefix - 1);
  int n = FormatDecimal(ioCode, out + sizeof Prefix - 1);
  out[sizeof Prefix - 1 + static_cast<std::size_t>(n)] = '\0';
}

EInOutError::EInOutError(int32_t ioCode, const void* address) noexcept
    : Exception("", address), ioCode_(ioCode) {
  // Runs after the base constructor, whose empty text would otherwise overwrite this message.
  FormatIoMessage(ioCode, MessageBuffer());
}

}  // namespace curves
