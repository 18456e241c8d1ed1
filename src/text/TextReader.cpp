#include "text/TextReader.h"

#include <bit>
#include <cstring>

#include "number/ParseNumber.h"
#include "runtime/Errors.h"
#include "runtime/IoCheck.h"

namespace curves {

namespace {

constexpr unsigned char LastBlank = 32;
constexpr unsigned char CarriageReturn = 13;
constexpr unsigned char LineFeed = 10;

// True only when the data has really ended: the end marker waits in the buffer. After a
// failed read the buffer is empty and the failure's own code must stand, not 100.
bool AtEndOfData(const TextFile& file) {
  return file.Mode == FileMode::Input && file.Position < file.End &&
         file.Buffer[file.Position] == EndMarker;
}

enum class TokenRun { Collected, EndOfData, TooLong };

// Collects the next run of token bytes into `token` (at most `limit` bytes, zero-terminated).
// A longer run is read to its end, its excess counted but not kept, so that none of it is
// taken for the next number. The bytes are taken straight from the buffer while it lasts; the
// byte that ends the run (a blank, or the end marker) stays in the input either way.
TokenRun CollectToken(TextFile& file, char* token, int32_t limit, int32_t& length) {
  length = 0;
  if (SkipBlanks(file)) return TokenRun::EndOfData;
  int32_t excess = 0;
  for (;;) {
    while (file.Position < file.End) {
      const unsigned char b = file.Buffer[file.Position];
      if (b <= LastBlank) {
        token[length] = '\0';
        return excess == 0 ? TokenRun::Collected : TokenRun::TooLong;
      }
      ++file.Position;
      if (length < limit) {
        token[length++] = static_cast<char>(b);
      } else {
        ++excess;
      }
    }
    // The buffer is used up: the next byte comes with a refill.
    unsigned char b = NextByte(file);
    if (b <= LastBlank) {
      if (b != EndMarker) StepBack(file);
      break;
    }
    if (length < limit) {
      token[length++] = static_cast<char>(b);
    } else {
      ++excess;
    }
  }
  token[length] = '\0';
  return excess == 0 ? TokenRun::Collected : TokenRun::TooLong;
}

// The code for a token that could not be read; nothing for a failed platform read, whose
// code is already stored.
void StoreTokenFailure(const TextFile& file, TokenRun run) {
  if (run == TokenRun::TooLong) {
    LastIoCode = IoCode::InvalidNumber;
  } else if (AtEndOfData(file)) {
    LastIoCode = IoCode::ReadPastEnd;
  }
}

}  // namespace

unsigned char NextByte(TextFile& file) {
  if (file.Mode != FileMode::Input) {
    LastIoCode = IoCode::NotOpenForReading;
    return EndMarker;
  }
  if (file.Position >= file.End) {
    if (int32_t code = RefillBuffer(file); code != 0) {
      LastIoCode = code;
      return EndMarker;
    }
    if (file.End == 0) {
      // The end of the file stays in the buffer, so every later call meets it again.
      file.Buffer[0] = EndMarker;
      file.End = 1;
    }
  }
  unsigned char b = file.Buffer[file.Position];
  if (b != EndMarker) ++file.Position;
  return b;
}

void StepBack(TextFile& file) { --file.Position; }

bool SkipBlanks(TextFile& file) {
  for (;;) {
    // Straight over the buffer while it lasts; the end marker is never stepped over.
    while (file.Position < file.End && file.Buffer[file.Position] <= LastBlank &&
           file.Buffer[file.Position] != EndMarker) {
      ++file.Position;
    }
    unsigned char b = NextByte(file);
    if (b == EndMarker) return true;
    if (b > LastBlank) {
      StepBack(file);
      return false;
    }
  }
}

int32_t ReadInteger(TextFile& file) {
  char token[IntegerTokenLimit + 1];
  int32_t length = 0;
  TokenRun run = CollectToken(file, token, IntegerTokenLimit, length);
  if (run != TokenRun::Collected) {
    StoreTokenFailure(file, run);
    return 0;
  }
  IntegerParse parsed = ParseInteger(token, length);
  if (parsed.errorPosition != 0) {
    LastIoCode = IoCode::InvalidNumber;
    return 0;
  }
  return parsed.value;
}

namespace {

// The bytes are looked at eight at a time in the bytes of one word, lowest byte first.
static_assert(std::endian::native == std::endian::little);

// The index of the first byte below 33 in buffer[position .. end), or end. Eight bytes at a
// time while the buffer holds them: (w - 0x21 in each byte) & ~w & 0x80 in each byte marks a
// byte below 0x21, and the lowest mark is exact (a borrow only starts at a marked byte and
// runs upward; a byte of 0x80 or more is never marked); the bytes before end only are read.
int32_t TokenEnd(const unsigned char* buffer, int32_t position, int32_t end) {
  constexpr uint64_t EachByte = 0x0101'0101'0101'0101u;
  constexpr uint64_t FirstTokenByte = EachByte * (LastBlank + 1);
  constexpr uint64_t HighBits = EachByte * 0x80;
  while (end - position >= 8) {
    uint64_t word;
    std::memcpy(&word, buffer + position, sizeof word);
    const uint64_t marks = (word - FirstTokenByte) & ~word & HighBits;
    if (marks != 0) return position + std::countr_zero(marks) / 8;
    position += 8;
  }
  while (position < end && buffer[position] > LastBlank) ++position;
  return position;
}

// The token of a ReadReal when the buffer holds all of it and the byte that ends it: its
// start and length, with the blanks before it and the token consumed exactly as SkipBlanks
// and CollectToken would (the ending byte stays). False, with only the blanks consumed, when
// it does not: a refill, the end of the data, or a run of more than 64 bytes takes the general
// path. Position and end are held in locals over the bytes.
bool TokenInBuffer(TextFile& file, int32_t& start, int32_t& length) {
  if (file.Mode != FileMode::Input) return false;
  const unsigned char* buffer = file.Buffer;
  const int32_t end = file.End;
  int32_t position = file.Position;
  while (position < end && buffer[position] <= LastBlank && buffer[position] != EndMarker) {
    ++position;
  }
  file.Position = position;
  if (position == end || buffer[position] == EndMarker) return false;
  const int32_t first = position;
  position = TokenEnd(buffer, position, end);
  if (position == end || position - first > RealTokenLimit) return false;
  file.Position = position;
  start = first;
  length = position - first;
  return true;
}

}  // namespace

Extended ReadReal(TextFile& file) {
  if (int32_t start = 0, length = 0; TokenInBuffer(file, start, length)) {
    RealParse parsed = ParseReal(reinterpret_cast<const char*>(file.Buffer + start), length);
    if (parsed.errorPosition != 0) {
      LastIoCode = IoCode::InvalidNumber;
      return Extended(0);
    }
    return parsed.value;
  }
  char token[RealTokenLimit + 1];
  int32_t length = 0;
  TokenRun run = CollectToken(file, token, RealTokenLimit, length);
  if (run != TokenRun::Collected) {
    StoreTokenFailure(file, run);
    return Extended(0);
  }
  // An invalid token gives +0 here: finite, so its store raises nothing before the check.
  RealParse parsed = ParseReal(token, length);
  if (parsed.errorPosition != 0) {
    LastIoCode = IoCode::InvalidNumber;
    return Extended(0);
  }
  return parsed.value;
}

void ReadLine(TextFile& file) {
  // Straight over the buffer while it lasts, up to a line end or the end marker; the bytes
  // from there on take the general steps below.
  if (file.Mode == FileMode::Input) {
    const unsigned char* buffer = file.Buffer;
    const int32_t end = file.End;
    int32_t position = file.Position;
    while (position < end && buffer[position] != CarriageReturn &&
           buffer[position] != LineFeed && buffer[position] != EndMarker) {
      ++position;
    }
    if (position + 1 < end && buffer[position] == CarriageReturn) {
      // CR and the byte after it are both in the buffer.
      if (buffer[position + 1] == LineFeed) ++position;
      file.Position = position + 1;
      return;
    }
    file.Position = position;
  }
  for (;;) {
    unsigned char b = NextByte(file);
    if (b == EndMarker || b == LineFeed) return;  // an LF alone ends a line too
    if (b == CarriageReturn) break;
  }
  unsigned char b = NextByte(file);
  if (b == LineFeed || b == EndMarker) return;
  StepBack(file);  // that byte begins the next line
}

}  // namespace curves
