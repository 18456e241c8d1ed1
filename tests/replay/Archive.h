#pragma once
// Archives of earlier runs for the tests, made with the Linux build of curves, whose result
// files are the known-good bytes (the end-to-end tests hold the other builds to them).

#include <map>
#include <string>

namespace curves::replay::test {

// The input files of a small run: `points` sample points spread over the grid's range (a few
// outside it), and the 1,000-point grid, both from `seed`.
std::string SampleFile(int seed, int points);
std::string ReferenceFile(int seed);

// Where a data set keeps its files: in NORV/ under its directory, or in the directory itself.
enum class Layout { UnderNorv, Direct };

// Makes a data set at `dir` (created) from the two inputs: runs curves on them and keeps the
// inputs and the four result files (those it wrote; a failing run leaves none). Returns the
// directory that holds the files. Throws when curves cannot be run.
std::string MakeDataSet(const std::string& dir, const std::string& sample,
                        const std::string& reference, Layout layout);

// Every file under `dir` by its path below it, with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir);

// Replaces the first occurrence of `from` in the file by `to`; throws when it is not there.
void ChangeInFile(const std::string& path, const std::string& from, const std::string& to);

}  // namespace curves::replay::test
