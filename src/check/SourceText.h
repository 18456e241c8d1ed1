#pragma once
// What curves-check knows of an input file's bytes, for its messages: the place (line and
// column) of the token runs and of the end of the data, and the first bytes of each run. It
// is fed the bytes as the platform delivers them to the reader, so each file is read once and
// only a fixed amount of it is kept, whatever its size. Lines end at CR LF, CR or LF.
// Deciding what a run does is the reader's job, never this one's.

#include <array>
#include <cstdint>
#include <string>

namespace curves::check {

struct Place {
  int64_t line;    // from 1
  int64_t column;  // from 1, in bytes
};

// A run of token bytes (33..255 but 26): where it starts, how long it is, its first bytes.
struct TokenRun {
  static constexpr int32_t KeptBytes = 41;  // one more than Shown shows
  int64_t start = -1;
  Place place{};
  int64_t length = 0;  // so far, while the run is still arriving
  int32_t kept = 0;
  unsigned char bytes[KeptBytes] = {};
};

class SourceText {
 public:
  // The next bytes of the file, in order.
  void Take(const unsigned char* bytes, int32_t count);

  // The place of a token run's start, of the end marker, or of the end of what has arrived.
  Place PlaceOf(int64_t offset) const;
  // The start of the run of token bytes that holds the byte just before `end`; `end` if none.
  int64_t TokenStartBefore(int64_t end) const;
  // The run's bytes, quoted, with other bytes as \xNN and a long run cut: "1,5", "\xEF\xBB".
  std::string Shown(int64_t start) const;
  // The run starting at `start`; null when it is not one of the recent runs.
  const TokenRun* RunAt(int64_t start) const;
  bool IsEndMarkerAt(int64_t offset) const { return offset == endMarker_; }
  // The first bytes of the file (up to 3) and their count.
  const unsigned char* FirstBytes() const { return first_; }
  int64_t Arrived() const { return head_; }

  // Keeps the first run that starts at `offset` or later, including those that arrive later.
  void WatchFrom(int64_t offset);
  // The run kept by the watch; null when none has arrived.
  const TokenRun* Watched() const { return watched_.start >= 0 ? &watched_ : nullptr; }

 private:
  // More than the runs that can lie between the reader and the last byte delivered to it.
  static constexpr int32_t RecentRuns = 512;

  TokenRun* Find(int64_t start);
  void Began(const TokenRun& run);

  std::array<TokenRun, RecentRuns> runs_{};
  int64_t runCount_ = 0;
  bool inRun_ = false;
  int64_t head_ = 0;
  int64_t line_ = 1;
  int64_t lineStart_ = 0;
  bool afterCarriageReturn_ = false;
  int64_t endMarker_ = -1;  // the byte 26 that ends the data, once one has arrived
  Place endMarkerPlace_{};
  unsigned char first_[3] = {};
  int64_t watchFrom_ = -1;
  TokenRun watched_{};
};

}  // namespace curves::check
