/*
 * Follows a file's bytes as they arrive and answers questions about them by absolute byte offset.
 * Take does the scanning: it tracks the current line, groups token bytes into runs and stores each
 * run in a ring of fixed size. The lookups search that ring from the newest run back, so a run
 * that has been overwritten can no longer be found by offset. The watched run is a separate copy
 * and outlives its slot.
 */
#include "check/SourceText.h"

#include "text/TextFile.h"

namespace curves::check {

namespace {

constexpr int64_t ShownLimit = TokenRun::KeptBytes - 1;

bool IsTokenByte(unsigned char b) { return b > LastBlank; }

}  // namespace

void SourceText::Take(const unsigned char* bytes, int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    // Nothing after the end marker is ever delivered by the reader.
    if (endMarker_ >= 0) return;
    const unsigned char b = bytes[k];
    const int64_t at = head_++;
    if (at < 3) first_[at] = b;
    if (b == EndMarker) {
      endMarker_ = at;
      endMarkerPlace_ = {line_, at - lineStart_ + 1};
      inRun_ = false;
      continue;
    }
    if (IsTokenByte(b)) {
      // An open run is number runCount_ - 1; a new one takes the next number, and its slot is that
      // number modulo 512. The 513th run thus reuses slot 0.
      TokenRun& run =
          runs_[static_cast<std::size_t>((inRun_ ? runCount_ - 1 : runCount_) % RecentRuns)];
      if (!inRun_) {
        run = TokenRun{};
        run.start = at;
        run.place = {line_, at - lineStart_ + 1};
        ++runCount_;
        inRun_ = true;
      }
      if (run.kept < TokenRun::KeptBytes) run.bytes[run.kept++] = b;
      ++run.length;
      // Refreshes the copy while its run is still growing; with nothing watched, start is -1 and
      // matches no run.
      if (run.start == watched_.start) watched_ = run;
      if (run.length == 1) Began(run);
      continue;
    }
    inRun_ = false;
    if (b == '\n' && afterCarriageReturn_) {
      lineStart_ = at + 1;  // the LF of a CR LF
    } else if (b == '\r' || b == '\n') {
      ++line_;
      lineStart_ = at + 1;
    }
    afterCarriageReturn_ = b == '\r';
  }
}

void SourceText::Began(const TokenRun& run) {
  if (watchFrom_ >= 0 && watched_.start < 0 && run.start >= watchFrom_) watched_ = run;
}

void SourceText::WatchFrom(int64_t offset) {
  watchFrom_ = offset;
  watched_ = TokenRun{};
  const int64_t oldest = runCount_ > RecentRuns ? runCount_ - RecentRuns : 0;
  // Oldest first, so the earliest run that qualifies wins. If none does, Began picks the first to
  // arrive later.
  for (int64_t k = oldest; k < runCount_; ++k) {
    const TokenRun& run = runs_[static_cast<std::size_t>(k % RecentRuns)];
    if (run.start >= offset) {
      watched_ = run;
      return;
    }
  }
}

TokenRun* SourceText::Find(int64_t start) {
  const int64_t oldest = runCount_ > RecentRuns ? runCount_ - RecentRuns : 0;
  for (int64_t k = runCount_ - 1; k >= oldest; --k) {
    TokenRun& run = runs_[static_cast<std::size_t>(k % RecentRuns)];
    // Starts fall as k goes down, so the first run at or before the offset settles the search.
    if (run.start <= start) return run.start == start ? &run : nullptr;
  }
  return nullptr;
}

const TokenRun* SourceText::RunAt(int64_t start) const {
  return const_cast<SourceText*>(this)->Find(start);
}

Place SourceText::PlaceOf(int64_t offset) const {
  if (offset == endMarker_) return endMarkerPlace_;
  if (const TokenRun* run = RunAt(offset)) return run->place;
  return {line_, head_ - lineStart_ + 1};
}

int64_t SourceText::TokenStartBefore(int64_t end) const {
  const int64_t oldest = runCount_ > RecentRuns ? runCount_ - RecentRuns : 0;
  for (int64_t k = runCount_ - 1; k >= oldest; --k) {
    const TokenRun& run = runs_[static_cast<std::size_t>(k % RecentRuns)];
    // A run at 10 of length 3 gives 10 for an end of 13, but 14 for an end of 14.
    if (run.start < end) return end <= run.start + run.length ? run.start : end;
  }
  return end;
}

std::string SourceText::Shown(int64_t start) const {
  const TokenRun* run = RunAt(start);
  std::string shown = "\"";
  if (run == nullptr) return shown + "\"";
  for (int32_t i = 0; i < run->kept && i < ShownLimit; ++i) {
    const unsigned char b = run->bytes[i];
    if (b < 127 && b != '"' && b != '\\') {
      shown += static_cast<char>(b);
    } else {
      static constexpr char Hex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += Hex[b >> 4];
      shown += Hex[b & 15];
    }
  }
  // A run of 40 bytes is shown whole; one of 41 shows 40 and the dots.
  if (run->length > ShownLimit) shown += "...";
  return shown + "\"";
}

}  // namespace curves::check
