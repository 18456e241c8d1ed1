#pragma once

namespace curves {

// The fixed sequence of one run, on the store: read both input files, the difference pass,
// the statistics, and the four result files. Any failure is raised and not caught here.
void RunDriver();

}  // namespace curves
