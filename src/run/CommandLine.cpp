/*
 * Compares a lone argument with fixed spellings and prints the matching text; the return value
 * tells the caller whether a run is still wanted.
 */
#include "run/CommandLine.h"

#include <cstdio>
#include <cstring>

#include "platform/DataDirectory.h"

#ifndef CURVES_VERSION
#error "CURVES_VERSION must be defined by the build (the project's version)"
#endif

namespace curves {

namespace {

// Adjacent literals join at compile time, so CURVES_DATA_DIR must expand to a string literal.
constexpr char Usage[] =
    "Usage: curves\n"
    "       curves --version | --help | /?\n"
    "\n"
    "Compares a sampled curve with a reference curve. Reads the sample file\n"
    "  " CURVES_DATA_DIR "VeltoOutC.txt  (a count, then one \"x y\" pair per line)\n"
    "and the reference file\n"
    "  " CURVES_DATA_DIR "VeltoOutB.txt  (1,000 \"x y\" lines, x ascending)\n"
    "and writes CSTAT.txt, FD1.txt, FD2.txt and FD3.txt into the same directory.\n"
    "Takes no arguments and no settings.\n"
    "\n"
    "Exit status: 0 when all four result files were written, 1 after a failure, which\n"
    "is reported in two lines on standard output (the failure's kind and offset, then\n"
    "its message). See the manual page curves(1).\n";

}  // namespace

bool AnswerCommandLine(int argc, char** argv) {
  // argc counts the program name, so 2 means one argument; "--version x" gives 3 and returns false
  // before argv[1] is read.
  if (argc != 2) return false;
  if (std::strcmp(argv[1], "--version") == 0) {
    std::fputs("curves " CURVES_VERSION "\n", stdout);
    return true;
  }
  // "/?" is the Windows convention for the same question.
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "/?") == 0) {
    std::fputs(Usage, stdout);
    return true;
  }
  // strcmp needs an exact match, so "--Version" ends here too.
  return false;
}

}  // namespace curves
