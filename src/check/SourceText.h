#pragma once
// The bytes of an input file as a whole, for the messages of curves-check: where an offset lies
// (line and column) and what stands there. Lines end as the reader ends them: CR LF, CR or LF.
// Deciding what a run does is the reader's job, never this one's.

#include <cstdint>
#include <string>

namespace curves::check {

struct Place {
  int64_t line;    // from 1
  int64_t column;  // from 1, in bytes
};

class SourceText {
 public:
  // The file's bytes; empty when it cannot be read (the reader then reports why).
  explicit SourceText(const char* path);

  Place PlaceOf(int64_t offset) const;
  // The start of the run of token bytes (33..255 but 26) that ends just before `end`.
  int64_t TokenStartBefore(int64_t end) const;
  // The token bytes from `start` on, quoted, with other bytes as \xNN and a long run cut:
  // "1,5", "\xEF\xBB\xBF10".
  std::string Shown(int64_t start) const;
  int64_t TokenLength(int64_t start) const;
  // The first token byte from `offset` on, before the end of its line, or -1. `toEndOfData`
  // looks past line ends too, up to the end of the data (a byte 26 or the end of the file).
  int64_t NextTokenByte(int64_t offset, bool toEndOfData) const;
  bool IsEndMarkerAt(int64_t offset) const;

 private:
  std::string bytes_;
};

}  // namespace curves::check
