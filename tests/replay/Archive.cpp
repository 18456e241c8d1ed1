/*
 * Builds data sets for the replay tests and lets a test compare or alter them. Seeded generators
 * produce the sample and reference texts, MakeDataSet runs the real program on them in a temporary
 * directory and copies what its NORV directory then holds to the place asked for. Snapshot and
 * ChangeInFile work on any directory or file, sharing no state with the rest.
 */
#include "Archive.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "Process.h"

namespace curves::replay::test {

namespace fs = std::filesystem;
using end_to_end::ReadFileBytes;
using end_to_end::WriteFileBytes;

namespace {

// A fixed little generator, so that every machine makes the same archive.
struct Lcg {
  uint32_t state;
  double Next() {
    state = state * 1664525u + 1013904223u;
    // Drops the low eight bits, the least random ones of such a generator; the 24 left, divided by
    // 2^24, give an exact double from 0 up to but not including 1.
    return static_cast<double>(state >> 8) / 16777216.0;
  }
};

constexpr double GridStart = 380.0;
constexpr double GridStep = 0.4;

}  // namespace

std::string SampleFile(int seed, int points) {
  Lcg random{static_cast<uint32_t>(seed) * 2654435761u + 1};
  std::string text = std::to_string(points) + "\r\n";
  char line[64];
  for (int i = 0; i < points; ++i) {
    // Mostly inside the grid's 380 .. 779.6, a few beyond either end.
    double x = 370.0 + 420.0 * random.Next();
    double y = 0.05 + 0.1 * random.Next();
    std::snprintf(line, sizeof line, "%.6f %.8f\r\n", x, y);
    text += line;
  }
  return text;
}

std::string ReferenceFile(int seed) {
  Lcg random{static_cast<uint32_t>(seed) * 40503u + 7};
  std::string text;
  char line[64];
  for (int i = 0; i < 1000; ++i) {
    // The last line, i = 999, lands on 380 + 399.6 = 779.6.
    std::snprintf(line, sizeof line, "%.6f %.9f\r\n", GridStart + GridStep * i,
                  0.05 + 0.1 * random.Next());
    text += line;
  }
  return text;
}

std::string MakeDataSet(const std::string& dir, const std::string& sample,
                        const std::string& reference, Layout layout) {
  std::string work = end_to_end::MakeTempDirectory();
  fs::create_directories(work + "/NORV");
  WriteFileBytes(work + "/NORV/VeltoOutC.txt", sample);
  WriteFileBytes(work + "/NORV/VeltoOutB.txt", reference);
  end_to_end::ProcessResult run = end_to_end::RunProcess({CURVES_NATIVE_PROGRAM}, work);
  // Only a negative status stops here; a program that ran and returned a positive one still has
  // its files copied.
  if (run.exitStatus < 0) throw std::runtime_error("curves did not run in " + work);
  std::string files = layout == Layout::UnderNorv ? dir + "/NORV" : dir;
  fs::create_directories(files);
  for (const fs::directory_entry& entry : fs::directory_iterator(work + "/NORV")) {
    // copy_file throws when the target exists, so the destination must not hold files of these
    // names yet.
    fs::copy_file(entry.path(), files + "/" + entry.path().filename().string());
  }
  end_to_end::RemoveTree(work);
  return files;
}

std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    std::string name = fs::relative(entry.path(), dir).generic_string();
    // Directories get an entry too, so an empty one added or removed shows in a comparison.
    files[name] = entry.is_regular_file() ? ReadFileBytes(entry.path().string()) : "<dir>";
  }
  return files;
}

void ChangeInFile(const std::string& path, const std::string& from, const std::string& to) {
  std::string bytes = ReadFileBytes(path);
  std::size_t at = bytes.find(from);
  // Throws rather than let a test go on with an unchanged file; only the first occurrence is
  // replaced.
  if (at == std::string::npos) throw std::runtime_error(from + " is not in " + path);
  bytes.replace(at, from.size(), to);
  WriteFileBytes(path, bytes);
}

}  // namespace curves::replay::test
