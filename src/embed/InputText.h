#pragma once
// The two input files written from values, for a caller that holds arrays: the count line
// from the length, then one "x y" line per point (CR LF), each value in the shortest text that
// the program's own reader turns back into the same double.

#include <cstdint>
#include <string>

namespace curves::embed {

// The shortest text that a run reads back as `value` (finite): "1.5", "1e-30", "-0".
std::string ReadableText(double value);

// A sample file of `count` points, or a reference file (no count line) of GridSize points.
std::string SampleFileText(const double* x, const double* y, int32_t count);
std::string ReferenceFileText(const double* x, const double* y, int32_t count);

}  // namespace curves::embed
