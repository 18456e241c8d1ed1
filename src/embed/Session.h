#pragma once
// The program inside another process: a session runs it, or curves-check's reading and
// computation, on a fixed directory in memory, and hands back what it left (the exit status,
// the report, every file written, the values behind them). The web module and the Python
// module are thin bindings over this one entry.
//
// A session is one caller's: its run state and its directory are its own, so sessions on
// different threads run at the same time without meeting. Each call sets the numeric
// environment for the run and gives the caller's back afterwards. Nothing allocates during a
// run: the session's 17 MiB are taken when it is made.

#include <cstdint>
#include <string>
#include <vector>

#include "check/InputCheck.h"
#include "platform/memory/MemoryFiles.h"
#include "run/RunDriver.h"

namespace curves::embed {

// The paths a run uses, by number: 0 the sample file, 1 the reference file, 2..5 the result
// files in the order they are written; "" for any other number.
const char* RunPath(int32_t which);
inline constexpr int32_t RunPathCount = 6;

// One of curves-check's findings, with the token it stands at (its bytes up to the next blank,
// line end or end marker). Line and column are 0 for a finding on a file as a whole.
struct Finding {
  check::Severity severity;
  std::string file;
  int64_t line;
  int64_t column;
  std::string token;
  std::string message;
};

struct CheckOutcome {
  bool completes;  // a run would complete
  std::vector<Finding> findings;
};

class Session {
 public:
  // Empties the directory; `directoryExists` false makes it a directory that is not there, and
  // a `diskBytes` above 0 a disk that holds only so many bytes of result files.
  void Reset(bool directoryExists, int32_t diskBytes);
  // A file the directory holds; its bytes stay the caller's until the next Reset. False when
  // the directory cannot hold it.
  bool Put(const char* path, const unsigned char* bytes, int32_t size, bool readOnly,
           bool unreadable);

  // One run of the program on the directory; gives its exit status (0 or 1).
  int32_t Run();
  // One run of the program with `path` as its working directory, as the executable runs
  // there: the fixed directory under it, the file system's files and locks; only the report
  // is kept here (OutputBytes), not written to the process's standard output. Gives the exit
  // status, or -1 with the system's error number in *error when `path` cannot be opened.
  // The result files the run created are then CreatedCount() and CreatedPath(i).
  int32_t RunInDirectory(const char* path, int32_t* error);
  int32_t CreatedCount() const { return createdCount_; }
  const char* CreatedPath(int32_t index) const { return RunPath(created_[index]); }

  // curves-check on the directory's two input files.
  CheckOutcome Check();

  // What the last run left.
  int32_t FileCount();
  platform::memory::FileView FileAt(int32_t index);
  const unsigned char* OutputBytes();
  int32_t OutputSize();
  // The values a complete run wrote, unrounded: the store after the run.
  const RunData& Store() const { return run_.Store; }

 private:
  std::string TokenAt(const std::string& path, int64_t line, int64_t column);

  RunState run_;
  platform::memory::Directory directory_;
  check::InputValues values_;
  int32_t created_[RunPathCount];  // by RunPath number
  int32_t createdCount_;
};

}  // namespace curves::embed
