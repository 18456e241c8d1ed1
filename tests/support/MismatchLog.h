#pragma once
// The one tally of a sweep against a reference: it counts every comparison and every
// disagreement, and reports the first few disagreements in full as test failures; the rest are
// only counted, so that a broken step fails with a few readable lines, not a million.

#include <gtest/gtest.h>

#include <string>

namespace curves::testing {

// Disagreements reported in full before the rest are only counted.
inline constexpr int ReportedMismatches = 10;

class MismatchLog {
 public:
  // One comparison; gives `same`. A disagreement is counted, and among the first few reported
  // with the text that `describe` builds (called for those only, so a sweep pays nothing for
  // the text of an agreement).
  template <typename Describe>
  bool Check(bool same, Describe&& describe) {
    ++compared_;
    if (!same) {
      if (count_ < ReportedMismatches) ADD_FAILURE() << describe();
      ++count_;
    }
    return same;
  }

  int Count() const { return count_; }
  int Compared() const { return compared_; }
  // As many disagreements as are reported: a sweep that only hunts for the first may stop.
  bool Full() const { return count_ >= ReportedMismatches; }

  // The verdict, with the counts and what the sweep was (its seed, say), for the report.
  void ExpectNone(const std::string& sweep) const {
    EXPECT_EQ(count_, 0) << count_ << " of " << compared_ << " disagree: " << sweep;
  }

 private:
  int compared_ = 0;
  int count_ = 0;
};

}  // namespace curves::testing
