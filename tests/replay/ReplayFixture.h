#pragma once
// What the tests of curves-replay as a program share: running it as a user does, reading its
// reports, and the archive of eight data sets that most of them replay.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Archive.h"
#include "Process.h"
#include "replay/Json.h"

namespace curves::replay::test {

namespace fs = std::filesystem;
using end_to_end::ReadFileBytes;
using end_to_end::RemoveTree;
using end_to_end::WriteFileBytes;

struct ReplayResult {
  int exitStatus = -1;
  std::string out;
  std::string err;
};

// Runs curves-replay with `arguments` in `workDir`, with its temporary files under `tmp`;
// standard error goes to a file (so it is not a terminal) and is read back.
inline ReplayResult RunReplay(const std::vector<std::string>& arguments, const std::string& workDir,
                       const std::string& tmp) {
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" 2>\"$REPLAY_ERR\"", "sh",
                                   CURVES_REPLAY_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const std::string errPath = tmp + "/../stderr.txt";
  end_to_end::ProcessResult run =
      end_to_end::RunProcess(argv, workDir, {"TMPDIR=" + tmp, "REPLAY_ERR=" + errPath});
  ReplayResult result{run.exitStatus, run.standardOutput, ReadFileBytes(errPath)};
  fs::remove(errPath);
  return result;
}

inline std::string Line(const std::string& file, int number) {
  std::string bytes = ReadFileBytes(file);
  std::size_t start = 0;
  for (int i = 1; i < number; ++i) start = bytes.find('\n', start) + 1;
  return bytes.substr(start, bytes.find("\r\n", start) - start);
}

// The status of every data set in a JSON report, by path.
inline std::map<std::string, const Json*> ByPath(const Json& report) {
  std::map<std::string, const Json*> sets;
  for (const Json& set : report["datasets"].items) sets[set["path"].text] = &set;
  return sets;
}

inline std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// An archive of eight data sets in four years: four good ones (one with the files beside each
// other in other cases of their names), a changed digit in FD1.txt, no CSTAT.txt, a run that
// fails and has nothing archived, a run that fails now whose archive holds all four files.
class ReplayProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = end_to_end::MakeTempDirectory();
    archive_ = root_ + "/archive";
    tmp_ = root_ + "/tmp";
    fs::create_directories(tmp_);
    const std::string grid = ReferenceFile(1);
    MakeDataSet(archive_ + "/2019/run-01", SampleFile(1, 20), grid, Layout::UnderNorv);
    MakeDataSet(archive_ + "/2019/run-02", SampleFile(2, 60), ReferenceFile(2), Layout::UnderNorv);
    std::string direct =
        MakeDataSet(archive_ + "/2020/run-03", SampleFile(3, 20), grid, Layout::Direct);
    fs::rename(direct + "/VeltoOutC.txt", direct + "/veltooutc.TXT");
    fs::rename(direct + "/FD2.txt", direct + "/fd2.txt");
    MakeDataSet(archive_ + "/2020/run-04", SampleFile(4, 200), grid, Layout::UnderNorv);

    std::string spoiled =
        MakeDataSet(archive_ + "/2021/spoiled", SampleFile(5, 20), grid, Layout::UnderNorv);
    good_line_ = Line(spoiled + "/FD1.txt", 5);
    spoiled_line_ = good_line_;
    char& digit = spoiled_line_[39];  // the difference's next-to-last digit
    digit = digit == '9' ? '8' : static_cast<char>(digit + 1);
    ChangeInFile(spoiled + "/FD1.txt", good_line_, spoiled_line_);
    std::string noStat =
        MakeDataSet(archive_ + "/2021/no-stat", SampleFile(6, 20), grid, Layout::UnderNorv);
    fs::remove(noStat + "/CSTAT.txt");
    MakeDataSet(archive_ + "/2022/zero-count", "0\r\n", grid, Layout::UnderNorv);
    std::string comma =
        MakeDataSet(archive_ + "/2022/comma", SampleFile(7, 20), grid, Layout::UnderNorv);
    std::string sample = ReadFileBytes(comma + "/VeltoOutC.txt");
    sample[sample.find('.')] = ',';
    WriteFileBytes(comma + "/VeltoOutC.txt", sample);
    // Not a data set: only one input file.
    fs::create_directories(archive_ + "/2022/notes/NORV");
    WriteFileBytes(archive_ + "/2022/notes/NORV/VeltoOutB.txt", grid);
  }
  void TearDown() override { RemoveTree(root_); }

  std::string Path(const std::string& relative) const { return archive_ + "/" + relative; }

  std::string root_, archive_, tmp_;
  std::string good_line_, spoiled_line_;
};

// Processes whose command line mentions `text` (a path of the test's own), from /proc.
inline std::vector<int> ProcessIdsMentioning(const std::string& text) {
  std::vector<int> ids;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string line;
    try {
      line = ReadFileBytes(entry.path().string() + "/cmdline");
    } catch (const std::exception&) {
      continue;  // ended meanwhile
    }
    if (line.find(text) != std::string::npos) ids.push_back(std::stoi(name));
  }
  return ids;
}

inline int ProcessesMentioning(const std::string& text) {
  return static_cast<int>(ProcessIdsMentioning(text).size());
}

// Programs to replay with that stand in for curves, as shell scripts in `dir`, each naming
// `dir` on its command line (so that ProcessesMentioning finds it and what it starts):
//   slow: waits `pause` seconds (in a child), notes the run in dir/runs.log, then runs curves;
//   hang: for a data set whose sample count starts with 0, never ends (two children waiting),
//         for any other runs curves.
inline std::string SlowProgram(const std::string& dir, const std::string& pause) {
  fs::copy_file("/bin/sleep", dir + "/nap", fs::copy_options::overwrite_existing);
  const std::string path = dir + "/slow";
  WriteFileBytes(path, "#!/bin/sh\n\"" + dir + "/nap\" " + pause + "\necho run >> \"" + dir +
                           "/runs.log\"\nexec \"" CURVES_NATIVE_PROGRAM "\" \"$@\"\n");
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read |
                            fs::perms::group_exec | fs::perms::others_exec);
  return path;
}

inline std::string HangingProgram(const std::string& dir) {
  fs::copy_file("/bin/sleep", dir + "/nap", fs::copy_options::overwrite_existing);
  const std::string path = dir + "/hang";
  WriteFileBytes(path, "#!/bin/sh\nread n < NORV/VeltoOutC.txt\ncase \"$n\" in 0*)\n  \"" + dir +
                           "/nap\" 1000 &\n  \"" + dir + "/nap\" 1000;;\nesac\nexec \"" +
                           CURVES_NATIVE_PROGRAM "\" \"$@\"\n");
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read |
                            fs::perms::group_exec | fs::perms::others_exec);
  return path;
}

// The lines of a file; 0 when it does not exist.
inline std::size_t LinesIn(const std::string& path) {
  if (!end_to_end::PathExists(path)) return 0;
  return Count(ReadFileBytes(path), "\n");
}

}  // namespace curves::replay::test
