// curves-check's command line in process: what each argument sets, and what is refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/CheckCommandLine.h"

namespace curves::check {
namespace {

TEST(CheckCommandLine, OptionsAndTheDirectory) {
  const ParsedCheckCommandLine none = ParseCheckCommandLine({}, false);
  EXPECT_EQ(none.error, "");
  EXPECT_FALSE(none.options.dump);
  EXPECT_FALSE(none.options.directory);

  const ParsedCheckCommandLine both = ParseCheckCommandLine({"--dump", "runs/a"}, false);
  EXPECT_EQ(both.error, "");
  EXPECT_TRUE(both.options.dump);
  EXPECT_EQ(both.options.directory.value_or(""), "runs/a");
  // A lone "-" and an empty argument are directories, as the shell passes them.
  EXPECT_EQ(ParseCheckCommandLine({"-"}, false).options.directory.value_or("?"), "-");
  EXPECT_EQ(ParseCheckCommandLine({""}, false).options.directory.value_or("?"), "");

  // --help and --version end the reading: nothing after them is looked at.
  const ParsedCheckCommandLine help = ParseCheckCommandLine({"--dump", "--help", "-x"}, false);
  EXPECT_TRUE(help.options.help);
  EXPECT_EQ(help.error, "");
  const ParsedCheckCommandLine version = ParseCheckCommandLine({"--version", "a", "b"}, true);
  EXPECT_TRUE(version.options.version);
  EXPECT_EQ(version.error, "");
}

TEST(CheckCommandLine, RefusedArgumentsNameThemselves) {
  struct Refused {
    std::vector<std::string> arguments;
    bool fixedDirectory;
    const char* error;
  };
  const Refused cases[] = {
      {{"-x"}, false, "unknown option '-x'"},
      {{"--dump", "--verbose", "--help"}, false, "unknown option '--verbose'"},
      {{"a", "b"}, false, "one directory only: 'a' and 'b'"},
      {{"a"},
       true,
       "this build reads and writes " CURVES_DATA_DIR " wherever it starts: no directory is taken"},
  };
  for (const Refused& c : cases) {
    EXPECT_EQ(ParseCheckCommandLine(c.arguments, c.fixedDirectory).error, c.error)
        << c.arguments[0];
  }
  // A fixed directory refuses only a directory.
  EXPECT_EQ(ParseCheckCommandLine({"--dump"}, true).error, "");
}

}  // namespace
}  // namespace curves::check
