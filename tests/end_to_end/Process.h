#pragma once
// Starting the program under test as a separate process and collecting what it leaves.

#include <string>
#include <vector>

namespace curves::end_to_end {

struct ProcessResult {
  int exitStatus = -1;  // -1 when it did not end normally
  std::string standardOutput;
};

// Runs argv[0] with its arguments in `workDir`, with `extraEnvironment` ("NAME=value") added,
// standard input from /dev/null and standard output into a file that is read back.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& workDir,
                         const std::vector<std::string>& extraEnvironment = {});

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool PathExists(const std::string& path);
void RemoveTree(const std::string& path);
void MakeDirectory(const std::string& path);
std::string MakeTempDirectory();

// Holds an exclusive advisory lock on a file for the life of the object.
class ExclusiveLock {
 public:
  explicit ExclusiveLock(const std::string& path);
  ~ExclusiveLock();
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

 private:
  int fd_;
};

}  // namespace curves::end_to_end
