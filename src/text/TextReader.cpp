#include "text/TextReader.h"

#include <cstddef>

#include "runtime/Assert.h"
#include "runtime/Errors.h"
#include "runtime/IoCheck.h"

namespace curves {

namespace {

// True only when the data has really ended: the end marker waits in the buffer. After a
// failed read the buffer is empty and the failure's own code must stand, not 100.
bool AtEndOfData(const TextFile& file) {
  return file.Mode == FileMode::Input && file.Position < file.End &&
         file.Buffer()[file.Position] == EndMarker;
}

enum class TokenRun { Collected, EndOfData, TooLong };

// Appends the run of token bytes from the reader's position on to token[length..] (at most
// `limit` bytes in all, with no terminator: the parsers take the length). A longer run is read
// to its end, its excess dropped, so that none of it is taken for the next number. The bytes
// are copied from the buffer while it lasts, then, across a refill, from the next block; the
// byte that ends the run (a blank, or the end marker) stays in the input either way.
TokenRun CollectRun(TextFile& file, char* token, int32_t limit, int32_t& length) {
  bool tooLong = false;
  for (;;) {
    // Locals: the buffer's bytes may alias the file's fields, which would be reloaded each byte.
    const unsigned char* const buffer = file.Buffer();
    const int32_t end = file.End;
    int32_t position = file.Position;
    while (position < end && buffer[position] > LastBlank) {
      if (length < limit) {
        token[length++] = static_cast<char>(buffer[position]);
      } else {
        tooLong = true;
      }
      ++position;
    }
    file.Position = position;
    if (position < end) break;  // the blank after the run is in the buffer
    // The buffer is used up: the next byte comes with a refill and stays in the input, where
    // the next pass takes it into the run or stops at it. The end of the data, or a failed
    // read, ends the run here.
    if (NextByte(file) == EndMarker) break;
    StepBack(file);
  }
  return tooLong ? TokenRun::TooLong : TokenRun::Collected;
}

// The next token after the blanks, collected into `token`; `length` is 0 on the call.
TokenRun CollectToken(TextFile& file, char* token, int32_t limit, int32_t& length) {
  if (SkipBlanks(file)) return TokenRun::EndOfData;
  return CollectRun(file, token, limit, length);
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

namespace {

// NextByte, inline where a line's bytes are read one by one.
CURVES_ALWAYS_INLINE inline unsigned char TakeByte(TextFile& file) {
  if (file.Mode != FileMode::Input) {
    LastIoCode = IoCode::NotOpenForReading;
    return EndMarker;
  }
  // The reader stands in the block, or in the carry before it, never past its bytes.
  CURVES_ASSERT(file.Position >= -TextFile::CarryCapacity);
  CURVES_ASSERT(file.Position <= file.End);
  CURVES_ASSERT(file.End <= TextFile::BufferCapacity);
  if (file.Position >= file.End) {
    if (int32_t code = RefillBuffer(file); code != 0) {
      LastIoCode = code;
      return EndMarker;
    }
  }
  unsigned char b = file.Buffer()[file.Position];
  if (b != EndMarker) ++file.Position;
  return b;
}

}  // namespace

unsigned char NextByte(TextFile& file) { return TakeByte(file); }

void StepBack(TextFile& file) { --file.Position; }

// Byte by byte: a run reads blanks here only before its first token (the point count), and
// the entry lines skip theirs in the block (SkipBlanksInBlock).
bool SkipBlanks(TextFile& file) {
  for (;;) {
    const unsigned char b = NextByte(file);
    if (b == EndMarker) return true;
    if (b > LastBlank) {
      StepBack(file);
      return false;
    }
  }
}

int32_t ReadInteger(TextFile& file) {
  // The limit is the buffer's room, so the two cannot disagree.
  char token[IntegerTokenLimit];
  int32_t length = 0;
  TokenRun run = CollectToken(file, token, static_cast<int32_t>(sizeof token), length);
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

// A real token the width of the limit, then zeros: the first stops the scan as the blank
// after a token in the buffer does, and the rest let the scan's word reads run to its end
// over bytes of known value. Zero from the start, so no step can leave them out.
struct RealToken {
  char bytes[RealTokenLimit + 8] = {};
  int32_t length = 0;
};

Extended ConvertCollected(const TextFile& file, TokenRun run, RealToken& token) {
  if (run != TokenRun::Collected) {
    StoreTokenFailure(file, run);
    return Extended(0);
  }
  const char* const end = token.bytes + token.length;
  const RealScan s = ScanReal(token.bytes, end + 8);
  if (s.stop != end || s.incomplete) {
    // An invalid token gives +0 here: finite, so its store raises nothing before the check.
    LastIoCode = IoCode::InvalidNumber;
    return Extended(0);
  }
  return ConvertScan(s);
}

}  // namespace

Extended ReadRealFromNextBytes(TextFile& file) {
  RealToken token;
  const TokenRun run = CollectToken(file, token.bytes, RealTokenLimit, token.length);
  return ConvertCollected(file, run, token);
}

Extended ReadRealAtBlockEnd(TextFile& file, bool atEnd) {
  bool readFailed = false;
  for (;;) {
    if (atEnd) {
      // Every byte up to the end of the block fits the grammar: the part is carried before the
      // next block, so that the token lies in one piece. Beyond the limit it is one invalid
      // token.
      const int32_t part = file.End - file.Position;
      if (part > RealTokenLimit) return ReadRealFromNextBytes(file);
      if (int32_t code = RefillBuffer(file); code != 0) {
        LastIoCode = code;
        readFailed = true;
      }
      // Each refill adds a byte to the part at least (a read of none puts the end marker
      // there), and a part beyond the limit leaves above: at most RealTokenLimit + 1 passes
      // carry a part of the token (blanks alone carry nothing).
      CURVES_ASSERT(readFailed || file.End - file.Position > part);
    }
    const char* const buffer = reinterpret_cast<const char*>(file.Buffer());
    const char* const end = buffer + file.End;
    const char* const p = SkipBlanksInBlock(buffer + file.Position);
    file.Position = static_cast<int32_t>(p - buffer);
    if (p == end && readFailed) return Extended(0);  // the failure's code stands
    const RealScan s = ScanReal<ScanBounds::Fenced>(p, end);
    if (s.stop != end) {
      if (EndsAtBlank(s, p)) {
        file.Position = static_cast<int32_t>(s.stop - buffer);
        return ConvertScan(s);
      }
      // An invalid token, one beyond the limit, or the end of the data.
      return ReadRealFromNextBytes(file);
    }
    if (readFailed) {
      // The read after the token's first part failed: that part is the token.
      file.Position = file.End;
      if (s.incomplete) {
        LastIoCode = IoCode::InvalidNumber;
        return Extended(0);
      }
      return ConvertScan(s);
    }
    // Only a part cut by the block's end comes round: a token that is no common one but ends
    // in the block stops this scan where the caller's stopped, and is read above.
    CURVES_ASSERT(atEnd);
  }
}

// A run comes here only for a line end that is no CR LF right after the line's last token (a
// CR LF cut by the block's end, LF or CR alone, more on the line).
void ReadLineFromNextBytes(TextFile& file) {
  for (;;) {
    const unsigned char b = TakeByte(file);
    if (b == EndMarker || b == LineFeed) return;  // an LF alone ends a line too
    if (b == CarriageReturn) break;
    // A byte delivered, so the file is open for reading: the bytes after it above 26, neither
    // a line end nor the end marker, are passed over in the block without a call each.
    while (file.Position < file.End && file.Buffer()[file.Position] > EndMarker) ++file.Position;
  }
  const unsigned char b = TakeByte(file);
  if (b == LineFeed || b == EndMarker) return;
  StepBack(file);  // that byte begins the next line
}

}  // namespace curves
