#pragma once
// The read side of TextFile: bytes, blanks, number tokens and line ends. Nothing here raises
// or looks at LastIoCode: a failure stores its code (replacing any earlier one) and reading
// goes on; the statement's CheckIo reports the last code stored.

#include <cstdint>
#include <cstring>

#include "number/ParseNumber.h"
#include "number/RealScanner.h"
#include "runtime/ByteOrder.h"
#include "runtime/Compiler.h"
#include "runtime/Extended.h"
#include "runtime/NumericEnvironment.h"
#include "text/TextFile.h"

namespace curves {

inline constexpr unsigned char CarriageReturn = 13;
inline constexpr unsigned char LineFeed = 10;
// CR LF as its two bytes load (LoadLittle), the first the lowest.
inline constexpr uint16_t CarriageReturnLineFeed = CarriageReturn | LineFeed << 8;

// The next byte, or the end marker 26 at the end of the data (a byte 26 in the file, the end
// of the file, a failed read, or a file not open for reading, which stores 104). The end
// marker is never consumed: once met, every later call delivers it again. A failed read
// stores the platform's code and leaves the buffer empty, so the next call asks again.
unsigned char NextByte(TextFile& file);

// Makes the byte just delivered (never the end marker) the next one again.
void StepBack(TextFile& file);

// Skips bytes 0..32 except 26. True at the end of the data; otherwise the next byte is a
// token byte and has not been consumed.
bool SkipBlanks(TextFile& file);

// One token: the run of bytes 33..255 after the blanks, converted; the blank that ends it
// stays in the input. At the end of the data before any token: 0 (+0 for a real) and code
// 100. An invalid token, or a run longer than 32 (integer) or 64 (real) bytes, which is
// consumed whole: 0 (+0) and code 106. Example: "  -12 7" gives -12 and leaves " 7".
int32_t ReadInteger(TextFile& file);
inline Extended ReadReal(TextFile& file);

// Discards everything up to and including the next line end: CR LF, CR alone, or LF alone.
inline void ReadLine(TextFile& file);

// The general steps of ReadReal and ReadLine, byte by byte through NextByte: for what the
// buffer does not hold whole (the end of the data, a file not open) and for what is no common
// token.
CURVES_NOINLINE Extended ReadRealFromNextBytes(TextFile& file);
// A token that is no common one, or (`atEnd`) whose every byte up to the end of the block fits
// the grammar, the reader at its first byte (or at blanks that ran to the end of the block).
// Such a first part is carried before the block and the block refilled, as often as the
// platform's reads come short, so that the token is scanned in one piece: the bytes of a
// token never straddle a refill. With a stop byte after the block's bytes in place of the
// bounds tests, the common scan tests no bound and no token's two parts are joined in a copy
// (see the benchmark).
CURVES_NOINLINE Extended ReadRealAtBlockEnd(TextFile& file, bool atEnd);
CURVES_NOINLINE void ReadLineFromNextBytes(TextFile& file);

// The blanks from p on, up to a token byte (BlockStop after the block's bytes is one) or the
// end marker. A token byte, as after a line end, costs one test, where both tests in the
// loop's condition made two.
CURVES_ALWAYS_INLINE inline const char* SkipBlanksInBlock(const char* p) {
  for (;; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    if (b > ' ') [[likely]]
      break;
    if (b == EndMarker) break;
  }
  return p;
}

// A fenced scan from `start` took a whole token: it stopped at a blank (or the end marker),
// within the length limit, where the token may end. Never at the end of the block's bytes,
// where BlockStop stands.
CURVES_ALWAYS_INLINE inline bool EndsAtBlank(const RealScan& s, const char* start) {
  return static_cast<unsigned char>(*s.stop) <= ' ' && !s.incomplete &&
         s.stop - start <= RealTokenLimit;
}

// Where the reader's place goes while a common token is read in the block: kept by the caller
// in a register (the entry line stores it once, at the line's end), or stored in the file
// before the conversion (ReadReal: a conversion that raises, an exponent beyond the range,
// leaves the reader after its token, where a tool names the token it stopped at).
enum class PlacePolicy { Kept, Stored };

// The common case inline, in the caller's registers: a token of at most 19 digits that the
// block holds together with the blank after it. BlockStop after the block's bytes stops every
// scan and is no blank, so none tests a bound, and the place where a token stopped needs no
// test of its own (as the end marker there would). The scan in place reads a token without
// collecting it first and parsing the copy (see the benchmark).
// Reads the real at `p` in the block (Buffer() as `buffer`), its blanks first; `p` then stands
// after the token. Anything but the common token takes the general steps, which store the place.
template <PlacePolicy Policy>
CURVES_ALWAYS_INLINE inline Extended ReadRealInBlock(TextFile& file, const char* buffer,
                                                     const char*& p) {
  const char* const end = buffer + file.End;
  p = SkipBlanksInBlock(p);
  const RealScan s = ScanReal<ScanBounds::Fenced>(p, end);
  // The byte after the block's bytes is no blank: a token cut there takes the general steps.
  if (EndsAtBlank(s, p) && MantissaDigits(s) <= MaxExactDigits) {
    p = s.stop;
    if constexpr (Policy == PlacePolicy::Stored) file.Position = static_cast<int32_t>(p - buffer);
    return ConvertExact(s);
  }
  file.Position = static_cast<int32_t>(p - buffer);
  const Extended value = ReadRealAtBlockEnd(file, s.stop == end);
  p = buffer + file.Position;
  return value;
}

CURVES_ALWAYS_INLINE inline Extended ReadReal(TextFile& file) {
  if (file.Mode == FileMode::Input) {
    const char* const buffer = reinterpret_cast<const char*>(file.Buffer());
    const char* p = buffer + file.Position;
    return ReadRealInBlock<PlacePolicy::Stored>(file, buffer, p);
  }
  return ReadRealFromNextBytes(file);
}

// An entry line: x and y, each narrowed and stored as soon as it is read, then the rest of the
// line discarded; the same steps as ReadReal, ReadReal and ReadLine, with the reader's place
// kept in a register from the first blank to the line end: no call and no store of the place
// between the three steps (see the benchmark).
CURVES_ALWAYS_INLINE inline void ReadEntryLine(TextFile& file, double& x, double& y) {
  if (file.Mode != FileMode::Input) [[unlikely]] {
    // Each value +0 with 104 stored; the line's step would only store 104 again.
    x = NarrowToReal64(ReadRealFromNextBytes(file));
    y = NarrowToReal64(ReadRealFromNextBytes(file));
    return;
  }
  const char* const buffer = reinterpret_cast<const char*>(file.Buffer());
  const char* p = buffer + file.Position;
  // Each stored as soon as it is read: a value too large raises EOverflow before the next
  // token is read.
  x = NarrowToReal64(ReadRealInBlock<PlacePolicy::Kept>(file, buffer, p));
  y = NarrowToReal64(ReadRealInBlock<PlacePolicy::Kept>(file, buffer, p));
  if (LoadLittle<uint16_t>(p) == CarriageReturnLineFeed) {
    file.Position = static_cast<int32_t>(p + 2 - buffer);
    return;
  }
  file.Position = static_cast<int32_t>(p - buffer);
  ReadLineFromNextBytes(file);
}

// A line end CR LF right where the reader stands is taken inline; BlockStop after the block's
// bytes makes a pair that reaches past them no match.
inline void ReadLine(TextFile& file) {
  const int32_t position = file.Position;
  if (file.Mode == FileMode::Input) {
    if (LoadLittle<uint16_t>(file.Buffer() + position) == CarriageReturnLineFeed) {
      file.Position = position + 2;
      return;
    }
  }
  ReadLineFromNextBytes(file);
}

}  // namespace curves
