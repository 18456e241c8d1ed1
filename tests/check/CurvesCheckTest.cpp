// curves-check on broken input files: each case names the line it must report, and a real run
// of curves on the same files must stop with the message the checker announces (or complete
// when the checker says it reads both files). Each build's checker is held against its own
// curves: the Linux build's, and the Windows build's under Wine when one is configured.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "Process.h"
#include "SmallExample.h"
#include "Target.h"

namespace curves::end_to_end {
namespace {

// Line `at` (from 1) of `text` replaced by `line`.
std::string ReplaceLine(std::string text, int at, const std::string& line) {
  std::size_t start = 0;
  for (int k = 1; k < at; ++k) start = text.find("\r\n", start) + 2;
  return text.replace(start, text.find("\r\n", start) - start, line);
}

// Every byte followed (little-endian) or preceded by a zero, after the byte-order mark.
std::string Utf16(const std::string& text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : text) {
    if (bigEndian) out += '\0';
    out += c;
    if (!bigEndian) out += '\0';
  }
  return out;
}

// `count` points x = 1.5, 2.5, ... with every y `y`.
std::string YAll(int count, const std::string& y) {
  std::string text = std::to_string(count) + "\r\n";
  for (int i = 1; i <= count; ++i) text += std::to_string(i) + ".5 " + y + "\r\n";
  return text;
}

// `count` points x = 1.5, 2.5, ... on lines 2.., with `at` (a line number) replaced by `line`.
std::string Sample(int count, int at = 0, const std::string& line = "") {
  std::string text = std::to_string(count) + "\r\n";
  for (int i = 1; i <= count; ++i) {
    text += (i + 1 == at ? line : std::to_string(i) + ".5 " + std::to_string(i % 7)) + "\r\n";
  }
  return text;
}

struct Case {
  const char* name;
  std::string sample;     // "-": no sample file
  std::string reference;  // "-": no reference file
  int status;             // of curves-check
  // Each finding line in order: the start it must have (its first letter names the file, C or
  // B) and words it must hold.
  std::vector<std::pair<std::string, std::string>> findings;
};

std::vector<Case> Cases() {
  std::string withCtrlZ = "3\r\n1 2\r\n";
  withCtrlZ += '\x1A';
  withCtrlZ += "2 3\r\n3 4\r\n";
  std::string reversed = LinearReference();
  reversed.replace(reversed.find("300 3000\r\n301 3010\r\n"), 20, "301 3010\r\n300 3000\r\n");
  return {
      // Errors: the first thing that stops a run.
      {"InvalidNumber", Sample(3, 4, "3 1,5"), LinearReference(), 1,
       {{"C:4:3: error: ", "\"1,5\" is not a valid number (the y of entry 3)"}}},
      {"InvalidNumberFarIntoTheFile", Sample(9000, 7001, "7000.5 7e"), LinearReference(), 1,
       {{"C:7001:8: error: ", "\"7e\" is not a valid number (the y of entry 7000)"}}},
      {"NumberTooLong", Sample(3, 3, std::string(70, '1') + " 2"), LinearReference(), 1,
       {{"C:3:1: error: ", "number too long: \"1111111111"}}},
      {"CountTooLong", std::string(40, '0') + "5\r\n1 2\r\n", LinearReference(), 1,
       {{"C:1:1: error: ", "has 41 bytes, at most 32"}}},
      {"CountAboveTheCapacity", "10001\r\n1 2\r\n", LinearReference(), 1,
       {{"C:1:1: error: ", "the count 10001 is out of range"}}},
      {"NegativeCount", "-1\r\n", LinearReference(), 1,
       {{"C:1:1: error: ", "the count -1 is out of range"}}},
      {"ByteOrderMarkBeforeTheCount", "\xEF\xBB\xBF" + Sample(2), LinearReference(), 1,
       {{"C:1:1: error: ", "\"\\xEF\\xBB\\xBF2\" is not a valid count"}}},
      {"EmptySampleFile", "", LinearReference(), 1,
       {{"C:1:1: error: ", "the file ends here, before the count"}}},
      {"FewerEntriesThanTheCount", "3\r\n1 2\r\n2 3\r\n", LinearReference(), 1,
       {{"C:4:1: error: ", "the file ends here, before the x of entry 3 (the count says 3)"}}},
      {"CtrlZTooEarly", withCtrlZ, LinearReference(), 1,
       {{"C:3:1: error: ", "a Ctrl-Z (byte 26) ends the data here, before the x of entry 2"}}},
      {"OverflowAtTheStore", "2\r\n1 2\r\n3 1e309\r\n", LinearReference(), 1,
       {{"C:3:3: error: ", "\"1e309\" (the y of entry 2) is too large for a 64-bit real"}}},
      {"OverflowInTheReferenceFile", Sample(3), LinearReference(600) + "601 -2e400\r\n", 1,
       {{"B:601:5: error: ", "\"-2e400\" (the y of grid entry 601) is too large"}}},
      {"ShortReferenceFile", Sample(3), LinearReference(999), 1,
       {{"B:1000:1: error: ", "before the x of grid entry 1000 (a reference file has 1,000"}}},
      {"InvalidNumberInTheReferenceFile", Sample(3), LinearReference(499) + "500 5.000.0\r\n", 1,
       {{"B:500:5: error: ", "\"5.000.0\" is not a valid number (the y of grid entry 500)"}}},
      {"MissingSampleFile", "-", LinearReference(), 1,
       {{"C: error: ", "the file does not exist"}}},
      {"MissingReferenceFile", Sample(3), "-", 1, {{"B: error: ", "the file does not exist"}}},
      // Text in another encoding: named, with the cure.
      {"Utf16LittleEndian", Utf16(Sample(2), false), LinearReference(), 1,
       {{"C:1:1: error: ", "UTF-16 text (little-endian: it begins with the bytes FF FE): save "
                           "the file as plain ASCII text"}}},
      {"Utf16BigEndian", Utf16(Sample(2), true), LinearReference(), 1,
       {{"C:1:1: error: ", "UTF-16 text (big-endian"}}},
      {"ByteOrderMarkInTheReferenceFile", Sample(3), "\xEF\xBB\xBF" + LinearReference(), 1,
       {{"B:1:1: error: ", "UTF-8 byte-order mark (the bytes EF BB BF): save the file as plain"}}},
      {"NoBreakSpace", Sample(3, 3, "2\xC2\xA0" "5 1"), LinearReference(), 1,
       {{"C:3:1: error: ", "no-break space (the UTF-8 bytes C2 A0)"}}},
      // An entry one number short: the error where the data runs out, and a note at its line.
      {"ReferenceEntryOneNumberShort", Sample(3), ReplaceLine(LinearReference(), 500, "500"), 1,
       {{"B:1001:1: error: ", "before the x of grid entry 1000"},
        {"B:500:1: note: ", "grid entry 500 has only one number on its line: its y is read "
                            "from line 501"}}},
      {"SampleEntryOneNumberShort", Sample(3, 3, "2.5") + "4 4\r\n", LinearReference(), 0,
       {{"C:3:1: warning: ", "entry 2 has only one number on its line"}}},
      // The computation: the first failure the run meets after reading, at its point.
      {"AllYZero", YAll(3, "0"), LinearReference(), 1,
       {{"C:2: error: ", "the largest y is 0 (entry 1, line 2), so the level of entry 1 divides "
                         "its difference -15 by zero"}}},
      {"TinyLargestY", YAll(3, "1e-10"), LinearReference(), 1,
       {{"C:2: error: ", "does not fit 32 bits"}}},
      {"LargestYBeyond64Bits", YAll(3, "1e-30"), LinearReference(), 1,
       {{"C:2: error: ", "is beyond 64 bits"}}},
      {"LevelOutOfRangeAtALaterPoint", "3\r\n1e6 1e-300\r\n1.5 0\r\n1e7 3e-300\r\n",
       LinearReference(), 1,
       {{"C:3: error: ", "the percentage of the level of entry 2 (its difference -15"}}},
      {"DifferenceOverflows", "2\r\n1 1\r\n2 -1.7e308\r\n",
       ReplaceLine(ReplaceLine(LinearReference(), 2, "2 1.7e308"), 1, "1 1"), 1,
       {{"C:3: error: ", "the difference of entry 2, its y -1.7e+308 minus the reference value "
                         "1.7e+308 at its x 2, is too large"}}},
      {"LevelOutOfRangeAtTheLastPoint", "3\r\n1e6 1e-300\r\n1e7 3e-300\r\n1.5 0\r\n",
       LinearReference(), 1,
       {{"C:4: error: ", "the percentage of the level of entry 3 (its difference -15"}}},
      {"DifferenceOverflowsAtTheFirstPoint", "2\r\n2 -1.7e308\r\n1 1\r\n",
       ReplaceLine(ReplaceLine(LinearReference(), 2, "2 1.7e308"), 1, "1 1"), 1,
       {{"C:2: error: ", "the difference of entry 1, its y -1.7e+308 minus the reference value "
                         "1.7e+308 at its x 2, is too large"}}},
      {"CountOfZero", "0\r\n", LinearReference(), 1,
       {{"C:1: error: ", "a count of 0 leaves no differences to average"}}},
      {"CountOfOne", "1\r\n1 2\r\n", LinearReference(), 1,
       {{"C:1: error: ", "a count of 1 gives no standard deviation"}}},
      // Warnings: a run reads both files, but likely not as meant.
      {"CountLineWithMoreOnIt", "10 000\r\n" + Sample(10).substr(4), LinearReference(), 0,
       {{"C:1:4: warning: ", "\"000\" is not read, so the count is 10"}}},
      {"EntriesBeyondTheCount", Sample(5).replace(0, 1, "3"), LinearReference(), 0,
       {{"C:5:1: warning: ", "entries after the 3 that the count says are not read"}}},
      {"GridNotAscending", Sample(3), reversed, 0,
       {{"B:301:1: warning: ", "not ascending: x \"300\" is not above \"301\" on line 300"}}},
      {"LongerReferenceFile", Sample(3), LinearReference(1001), 0,
       {{"B:1001:1: warning: ", "entries after the 1,000th are not read"}}},
      // Line ends that a run takes as they are: nothing to say.
      {"LineFeedLineEnds", "3\n1 2\n2 3\n3 4\n", LinearReference(1000, "\n"), 0, {}},
      {"CarriageReturnLineEnds", "3\r1 2\r2 3\r3 4\r", LinearReference(1000, "\r"), 0, {}},
  };
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // the Windows build's line ends
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Listing(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string() + " " +
                    std::to_string(entry.is_regular_file() ? entry.file_size() : 0));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The checker of a target's build, started as that target starts its curves: it lies in check/
// beside the curves of the same build.
std::vector<std::string> CheckCommand(const Target& target) {
  std::vector<std::string> command = target.command;
  std::filesystem::path program = command.back();
  const std::string name = target.platform == Platform::Wine ? "curves-check.exe" : "curves-check";
  command.back() = (program.parent_path() / "check" / name).string();
  return command;
}

// How the checker names the input files: as the run opens them.
std::string FileName(const Target& target, char which) {
  const std::string name = which == 'C' ? "VeltoOutC.txt" : "VeltoOutB.txt";
  return target.platform == Platform::Wine ? "C:\\NORV\\" + name : "NORV/" + name;
}

class CurvesCheckTest : public ::testing::TestWithParam<std::tuple<Target, Case>> {
 protected:
  void SetUp() override {
    target_ = std::get<0>(GetParam());
    ResetDataDirectory(target_);
  }
  void TearDown() override { CleanUp(target_); }
  ProcessResult Check() const {
    return RunProcess(CheckCommand(target_), target_.workDir, target_.environment);
  }

  Target target_;
};

TEST_P(CurvesCheckTest, NamesTheLineAndAgreesWithARun) {
  const Case& c = std::get<1>(GetParam());
  const std::string& norv = target_.dataDir;
  if (c.sample != "-") WriteFileBytes(norv + "VeltoOutC.txt", c.sample);
  if (c.reference != "-") WriteFileBytes(norv + "VeltoOutB.txt", c.reference);
  const std::vector<std::string> before = Listing(norv);

  ProcessResult check = Check();
  EXPECT_EQ(check.exitStatus, c.status) << check.standardOutput;
  EXPECT_EQ(Listing(norv), before) << "curves-check changed the fixed directory";
  std::vector<std::string> lines = Lines(check.standardOutput);
  ASSERT_FALSE(lines.empty());
  const std::string summary = lines.back();
  lines.pop_back();
  ASSERT_EQ(lines.size(), c.findings.size()) << check.standardOutput;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string start =
        FileName(target_, c.findings[k].first[0]) + c.findings[k].first.substr(1);
    EXPECT_EQ(lines[k].substr(0, start.size()), start) << lines[k];
    EXPECT_NE(lines[k].find(c.findings[k].second), std::string::npos) << lines[k];
  }

  // The run on the same files: it stops with the message the checker named, or completes.
  ProcessResult run = target_.Run();
  std::smatch announced;
  if (c.status == 1) {
    const auto error = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find(": error: ") != std::string::npos;
    });
    ASSERT_NE(error, lines.end()) << check.standardOutput;
    ASSERT_TRUE(std::regex_search(*error, announced,
                                  std::regex("a run stops with \"([^\"]+)\"$")))
        << *error;
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.standardOutput.find("\n" + announced[1].str() + "\r\n"), std::string::npos)
        << run.standardOutput;
    EXPECT_EQ(summary, "curves-check: a run stops at the error above");
  } else {
    EXPECT_EQ(run.exitStatus, 0) << run.standardOutput;
    EXPECT_EQ(summary.rfind("curves-check: a run completes", 0), 0u) << summary;
  }
}

class CurvesCheckDirectoryTest : public ::testing::TestWithParam<Target> {};

TEST_P(CurvesCheckDirectoryTest, MissingDirectory) {
  Target target = GetParam();
  ResetDataDirectory(target);
  RemoveTree(target.dataDir);
  ProcessResult check = RunProcess(CheckCommand(target), target.workDir, target.environment);
  EXPECT_EQ(check.exitStatus, 1);
  const std::string first = Lines(check.standardOutput).front();
  EXPECT_EQ(first.rfind(FileName(target, 'C') + ": error: its directory ", 0), 0u) << first;
  EXPECT_NE(first.find("a run stops with \"Invalid filename.\""), std::string::npos) << first;
  EXPECT_FALSE(PathExists(target.dataDir));
  CleanUp(target);
}

// What curves-check says and what a run does: the same verdict and, for a failure, the same
// message. Gives "" when they agree.
std::string Disagreement(const Target& target, const ProcessResult& check,
                         const ProcessResult& run) {
  if (check.exitStatus != run.exitStatus) {
    return "curves-check exits " + std::to_string(check.exitStatus) + ", the run " +
           std::to_string(run.exitStatus) + "\n" + check.standardOutput + "\n" +
           run.standardOutput;
  }
  if (run.exitStatus != 1) return "";
  std::smatch announced;
  const std::regex error(": error: .*a run stops with \"([^\"]+)\"");
  if (!std::regex_search(check.standardOutput, announced, error)) {
    return "no error line: " + check.standardOutput;
  }
  (void)target;
  const std::string message = "\n" + announced[1].str() + "\r\n";
  if (run.standardOutput.find(message) == std::string::npos) {
    return "announced " + announced[1].str() + ", the run said " + run.standardOutput;
  }
  return "";
}

// Where the files are: an input that is a directory, result files that cannot be written.
struct Condition {
  const char* name;
  std::string path;   // in the fixed directory
  bool directory;     // made a directory, else a read-only file (or a link, below)
  std::string linkTo; // a symbolic link to this input instead
  std::string words;  // what the finding says (for a run that stops)
  bool immutable = false;  // the read-only file made immutable too, which binds root as well
};

// Sets or clears a file's immutable flag; false where that cannot be done here (without the
// right to, or on a file system without the flag).
bool SetImmutable(const std::string& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

class CurvesCheckConditionTest : public ::testing::TestWithParam<Condition> {};

TEST_P(CurvesCheckConditionTest, AgreesWithARun) {
  const Condition& c = GetParam();
  Target target = AvailableTargets().front();
  ResetDataDirectory(target);
  const std::string& norv = target.dataDir;
  WriteFileBytes(norv + "VeltoOutC.txt", Sample(3));
  WriteFileBytes(norv + "VeltoOutB.txt", LinearReference());
  const std::string path = norv + c.path;
  if (c.directory) {
    std::filesystem::remove(path);
    MakeDirectory(path);
  } else if (!c.linkTo.empty()) {
    std::filesystem::create_symlink(c.linkTo, path);
  } else {
    WriteFileBytes(path, "old\r\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    if (c.immutable && !SetImmutable(path, true)) {
      CleanUp(target);
      GTEST_SKIP() << "a file cannot be made immutable here (that takes root, and a file "
                      "system with the flag)";
    }
  }
  const std::vector<std::string> before = Listing(norv);
  ProcessResult check = RunProcess(CheckCommand(target), target.workDir, target.environment);
  EXPECT_EQ(Listing(norv), before) << "curves-check changed the fixed directory";
  const bool stops = check.exitStatus == 1;
  if (stops) {
    EXPECT_NE(check.standardOutput.find(FileName(target, 'C').substr(0, 5) + c.path +
                                        ": error: " + c.words),
              std::string::npos)
        << check.standardOutput;
  }
  EXPECT_EQ(Disagreement(target, check, target.Run()), "");
  if (c.immutable) {
    EXPECT_TRUE(SetImmutable(path, false));
  }
  CleanUp(target);
}

INSTANTIATE_TEST_SUITE_P(
    Native, CurvesCheckConditionTest,
    ::testing::Values(
        Condition{"SampleFileIsADirectory", "VeltoOutC.txt", true, "", "access denied"},
        Condition{"ResultFileIsADirectory", "FD2.txt", true, "", "it is a directory"},
        // As root the file is written all the same: the checker must then say so too.
        Condition{"ReadOnlyResultFile", "CSTAT.txt", false, "", "it cannot be written"},
        Condition{"ImmutableResultFile", "CSTAT.txt", false, "", "it cannot be written", true},
        Condition{"ResultFileIsAnInput", "FD1.txt", false, "VeltoOutC.txt",
                  "it is the input file NORV/VeltoOutC.txt under another name"}),
    [](const ::testing::TestParamInfo<Condition>& p) { return std::string(p.param.name); });

TEST(CurvesCheckCommandLineTest, OptionsAndTheDirectoryArgument) {
  Target target = AvailableTargets().front();
  ResetDataDirectory(target);
  WriteFileBytes(target.dataDir + "VeltoOutC.txt", "1,5\r\n");
  std::vector<std::string> command = CheckCommand(target);
  const auto with = [&](std::vector<std::string> arguments, const std::string& workDir) {
    std::vector<std::string> argv = command;
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProcess(argv, workDir, target.environment);
  };
  ProcessResult help = with({"--help"}, target.workDir);
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.standardOutput.rfind("Usage: curves-check", 0), 0u) << help.standardOutput;
  ProcessResult version = with({"--version"}, target.workDir);
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_TRUE(std::regex_match(version.standardOutput,
                               std::regex("curves-check [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.standardOutput;
  // Refused on standard error, with nothing checked.
  for (const std::vector<std::string>& refused :
       std::vector<std::vector<std::string>>{{"-x"}, {"--verbose"}, {"a", "b"}, {"/nonexistent"}}) {
    ProcessResult result = with(refused, target.workDir);
    EXPECT_EQ(result.exitStatus, 2) << refused[0];
    EXPECT_EQ(result.standardOutput, "") << refused[0];
  }
  // The directory where a run would start, from elsewhere.
  ProcessResult there = with({target.workDir}, "/");
  EXPECT_EQ(there.exitStatus, 1);
  EXPECT_EQ(there.standardOutput.rfind("NORV/VeltoOutC.txt:1:1: error: \"1,5\" is not a valid "
                                       "count", 0), 0u)
      << there.standardOutput;
  CleanUp(target);
}

// An input read as a run reads it: once (a pipe is not read twice) and with bounded memory.
TEST(CurvesCheckReadingTest, APipeIsReadOnce) {
  Target target = AvailableTargets().front();
  ResetDataDirectory(target);
  const std::string fifo = target.dataDir + "VeltoOutC.txt";
  WriteFileBytes(target.dataDir + "VeltoOutB.txt", LinearReference());
  WriteFileBytes(target.workDir + "/sample", Sample(3));
  ASSERT_EQ(RunProcess({"/usr/bin/mkfifo", fifo}, target.workDir).exitStatus, 0);
  BackgroundProcess writer({"/bin/sh", "-c", "cat '" + target.workDir + "/sample' > '" + fifo + "'"});
  RunOptions options;
  options.timeoutSeconds = 20;
  ProcessResult check = RunProcess(CheckCommand(target), target.workDir, {}, options);
  EXPECT_EQ(check.exitStatus, 0) << check.standardOutput;
  EXPECT_EQ(check.standardOutput, "curves-check: a run completes (0 warnings)\n");
  CleanUp(target);
}

TEST(CurvesCheckReadingTest, MemoryStaysBoundedOnALargeFile) {
  if (CURVES_CHECK_SANITIZED) GTEST_SKIP() << "a sanitized checker needs no less address space";
  Target target = AvailableTargets().front();
  ResetDataDirectory(target);
  // 96 MiB of NUL bytes (blanks to a run) between the count and the entries: a checker that
  // kept the file would need more than the 64 MiB of address space it is given.
  const std::string sample = target.dataDir + "VeltoOutC.txt";
  WriteFileBytes(sample, "3\r\n");
  std::filesystem::resize_file(sample, std::uintmax_t{96} << 20);
  {
    std::ofstream tail(sample, std::ios::binary | std::ios::app);
    tail << "1.5 1\r\n2.5 2\r\n3.5 3\r\n";
  }
  WriteFileBytes(target.dataDir + "VeltoOutB.txt", LinearReference());
  std::string command;
  for (const std::string& part : CheckCommand(target)) command += "'" + part + "' ";
  ProcessResult check =
      RunProcess({"/bin/sh", "-c", "ulimit -v 65536 && exec " + command}, target.workDir);
  EXPECT_EQ(check.exitStatus, 0) << check.standardOutput;
  EXPECT_EQ(check.standardOutput, "curves-check: a run completes (0 warnings)\n");
  CleanUp(target);
}

// Random inputs of the kinds people send, each checked and run: the verdicts and the messages
// must agree. The seed is fixed, so a failure repeats.
// (A token of two literals, after a hex escape, in parentheses: one element, as clang asks.)
std::string RandomToken(std::mt19937& random) {
  static const char* const Tokens[] = {
      "1.5", "-2", "7", "3e2", "0.25", "12", "999.5", "1000", "-0", "0", "0", "1e-10", "1e-30",
      "1e-300", "2e307", "-1.7e308", "1e309", "1e6000", "-1e6000", "1,5", "e5", ".", "1e",
      "5x", ("\xC2\xA0" "5"), "4.91E-06", "1d3", "$10", "1.5.3", "+.5e-3", "1e-400"};
  const std::size_t common = 10;  // the first ones, valid and ordinary, come most often
  std::uniform_int_distribution<std::size_t> pick(0, std::size(Tokens) - 1);
  std::uniform_int_distribution<std::size_t> ordinary(0, common - 1);
  return Tokens[random() % 12 == 0 ? pick(random) : ordinary(random)];
}

std::string RandomSample(std::mt19937& random) {
  static const char* const Counts[] = {"3", "5", "2", "1", "0", "20", "$A", "0x3", "-1",
                                       "10001", "3.0", "", ("\xEF\xBB\xBF" "3"), "4 points"};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(Counts) - 1);
  const std::string count = random() % 3 == 0 ? Counts[pick(random)] : "4";
  const char* const lineEnd = random() % 10 == 0 ? (random() % 2 ? "\n" : "\r") : "\r\n";
  std::string text = count + lineEnd;
  const int entries = static_cast<int>(random() % 6 == 0 ? random() % 8 : 4 + random() % 2);
  for (int i = 0; i < entries; ++i) {
    std::uniform_real_distribution<double> x(-10.0, 1010.0);
    std::string line = random() % 3 == 0 ? RandomToken(random) : std::to_string(x(random));
    switch (random() % 12) {
      case 0: break;  // one number short
      case 1: line += " " + RandomToken(random) + " " + RandomToken(random); break;
      case 2: line += "\x1A"; break;
      default: line += (random() % 5 == 0 ? "\t" : " ") + RandomToken(random); break;
    }
    text += line + lineEnd;
    if (random() % 15 == 0) text += lineEnd;
  }
  return text;
}

std::string RandomReference(std::mt19937& random) {
  switch (random() % 8) {
    case 0: return LinearReference(static_cast<int>(995 + random() % 10));
    case 1: return ReplaceLine(LinearReference(), static_cast<int>(1 + random() % 1000),
                               RandomToken(random) + " " + RandomToken(random));
    case 2: return ReplaceLine(LinearReference(), static_cast<int>(1 + random() % 1000), "5");
    default: return LinearReference();
  }
}

TEST(CurvesCheckRandomTest, VerdictAndMessageAgreeWithARun) {
  Target target = AvailableTargets().front();
  ResetDataDirectory(target);
  std::mt19937 random(20261220);
  int stops = 0;
  // Fewer under the sanitizers, whose processes start slowly.
  constexpr int Rounds = CURVES_CHECK_SANITIZED ? 300 : 1000;
  for (int round = 0; round < Rounds; ++round) {
    const std::string sample = RandomSample(random);
    const std::string reference = RandomReference(random);
    WriteFileBytes(target.dataDir + "VeltoOutC.txt", sample);
    WriteFileBytes(target.dataDir + "VeltoOutB.txt", reference);
    ProcessResult check = RunProcess(CheckCommand(target), target.workDir, target.environment);
    ProcessResult run = target.Run();
    stops += run.exitStatus == 1;
    const std::string disagreement = Disagreement(target, check, run);
    ASSERT_EQ(disagreement, "") << "round " << round << ", sample file:\n" << sample;
  }
  // Both verdicts must be common, or the comparison shows little.
  EXPECT_GT(stops, Rounds / 5);
  EXPECT_LT(stops, Rounds * 4 / 5);
  CleanUp(target);
}

std::string TestName(const ::testing::TestParamInfo<std::tuple<Target, Case>>& p) {
  return std::get<0>(p.param).name + "_" + std::get<1>(p.param).name;
}

INSTANTIATE_TEST_SUITE_P(Files, CurvesCheckTest,
                         ::testing::Combine(::testing::ValuesIn(AvailableTargets()),
                                            ::testing::ValuesIn(Cases())),
                         TestName);
INSTANTIATE_TEST_SUITE_P(Targets, CurvesCheckDirectoryTest,
                         ::testing::ValuesIn(AvailableTargets()),
                         [](const ::testing::TestParamInfo<Target>& p) { return p.param.name; });

}  // namespace
}  // namespace curves::end_to_end
