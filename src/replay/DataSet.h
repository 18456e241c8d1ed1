#pragma once
// One data set of an archive: the two input files of an earlier run and the result files it
// left beside them, and what replaying it found.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace curves::replay {

// The result files in the order the program writes them.
inline constexpr std::array<const char*, 4> ResultFileNames = {"CSTAT.txt", "FD1.txt", "FD2.txt",
                                                               "FD3.txt"};
inline constexpr char SampleFileName[] = "VeltoOutC.txt";
inline constexpr char ReferenceFileName[] = "VeltoOutB.txt";

// A data set as discovery keeps it, as small as it can be: which DIR it lies under, and its way
// down from there. The rest is looked up again when it runs.
struct FoundSet {
  uint32_t root = 0;     // the DIR, by its place on the command line
  std::string relative;  // the way down from the DIR ("." for the DIR itself), with "/"
};

struct DataSet {
  std::string path;      // the directory as found: the DIR as given, then the way down to it
  std::string relative;  // the way down from its DIR ("." for the DIR itself), with "/"
  std::filesystem::path sampleFile;
  std::filesystem::path referenceFile;
  // The archived result files, by ResultFileNames; absent where the archive has none.
  std::array<std::optional<std::filesystem::path>, 4> archived;
};

// Written: run with --output into a place of its own, nothing archived to compare with. NotRun:
// the replay stopped before it.
enum class Status { Identical, Differs, Missing, Failed, Written, NotRun };
inline constexpr std::size_t StatusCount = 6;

// "identical", ..., "written", "not run"; StatusFromName gives the status back, false for any
// other name.
const char* StatusName(Status status);
bool StatusFromName(const std::string& name, Status& status);

struct Outcome {
  Status status = Status::Identical;
  std::string file;  // differs: the first differing file; missing: the absent files
  int64_t line = 0;  // differs: its first differing line, from 1
  std::optional<std::string> archivedLine;  // differs: the lines (absent at the end of a file);
  std::optional<std::string> newLine;       // failed: `archivedLine` lists the archived files
  std::optional<uint64_t> ulps;  // differs, where both lines hold real forms at the difference
  std::string message;           // failed: the report's message; otherwise any remark
  double seconds = 0;            // time taken by this data set
};

}  // namespace curves::replay
