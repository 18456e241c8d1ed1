#pragma once
// Byte-for-byte comparison of two files, read in blocks: the memory used does not grow with
// the files. Only when they differ are they read again, line by line up to the difference.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace curves::replay {

// The longest line text kept for a report; longer lines are cut and end in "...".
inline constexpr std::size_t ReportedLineLimit = 200;

struct FileDifference {
  int64_t line = 0;                   // the first line that differs, from 1
  std::optional<std::string> first;   // that line of each file without its CR LF (or LF);
  std::optional<std::string> second;  // absent for a file that has ended before it
  std::size_t column = 0;             // offset of the first differing byte in the line
};

// Nothing when the two files hold the same bytes. Throws std::runtime_error when one cannot
// be read.
std::optional<FileDifference> CompareFiles(const std::filesystem::path& first,
                                           const std::filesystem::path& second);

}  // namespace curves::replay
