// Overflows a signed integer once, with a value the compiler cannot see, then says it went on.
// Built with the project's sanitizer flags, it must stop at the report and never print that.

#include <cstdint>
#include <cstdio>

int main(int argc, char**) {
  int32_t largest = INT32_MAX - 1 + argc;  // INT32_MAX when run without arguments
  int32_t sum = largest + 1;
  std::printf("went on after the overflow: %d\n", sum);
  return 0;
}
