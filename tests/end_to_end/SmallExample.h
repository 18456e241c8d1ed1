#pragma once
// The small example that the runs of the real programs share: three points over a linear grid.
// A run on it completes, and its four result files are known to the byte (RunTest).

#include <string>

namespace curves::end_to_end {

// Three points: two inside the grid (2.5 lies halfway between two grid points), one outside.
inline constexpr char SmallSample[] = "3\r\n2.5 30\r\n3 20\r\n-4 7.5\r\n";

// GridX = 1, 2, ..., lines and GridY = 10 x, each line ended by `lineEnd`; by default the whole
// grid of 1000 lines.
inline std::string LinearReference(int lines = 1000, const std::string& lineEnd = "\r\n") {
  std::string text;
  for (int j = 1; j <= lines; ++j) {
    text += std::to_string(j) + " " + std::to_string(10 * j) + lineEnd;
  }
  return text;
}

}  // namespace curves::end_to_end
