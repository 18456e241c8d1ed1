#pragma once
// Finding the data sets of an archive. A directory is a data set when it holds NORV/ with
// VeltoOutC.txt and VeltoOutB.txt, or holds the two files itself; names are matched without
// regard to case, since archives copied from Windows change it. The result files are looked for
// beside the input files, matched the same way.

#include <stdexcept>
#include <string>
#include <vector>

#include "replay/DataSet.h"

namespace curves::replay {

// A DIR that cannot be read, or a directory under it that cannot be listed.
class DiscoveryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every data set under each of `dirs` (searched recursively, without following links to
// directories), in the order of `dirs`, and under each DIR in the byte order of `relative`.
// Throws DiscoveryError.
std::vector<DataSet> FindDataSets(const std::vector<std::string>& dirs);

}  // namespace curves::replay
