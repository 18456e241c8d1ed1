/*
 * Ends the process by abort after one line on standard error, so no destructors or atexit handlers
 * run.
 */
#include "runtime/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace curves {

void AssertionFailed(const char* condition, const char* file, int line) noexcept {
  std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
  std::abort();
}

}  // namespace curves
