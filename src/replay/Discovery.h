#pragma once
// Finding the data sets of an archive. A directory is a data set when it holds NORV/ with
// VeltoOutC.txt and VeltoOutB.txt, or holds the two files itself; names are matched without
// regard to case, since archives copied from Windows change it. The result files are looked for
// beside the input files, matched the same way. A directory that cannot be read is a data set
// too, one that fails, so that one bad directory costs one data set and not the whole check.
//
// The walk keeps only the data sets of its shard, and only their place: memory grows with the
// shard, not the archive. Each is looked at again when it runs (ResolveDataSet).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "replay/DataSet.h"
#include "replay/Shard.h"

namespace curves::replay {

// A DIR that is not a directory.
class DiscoveryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Archive {
  std::vector<std::string> dirs;                 // as given
  std::vector<std::filesystem::path> canonical;  // the same, every link resolved
  bool followLinks = false;  // links that lead out of the DIRs are followed too
};

struct Discovered {
  std::vector<FoundSet> sets;  // the shard's, by DIR, then in the byte order of `relative`
  std::size_t archiveCount = 0;  // every data set of the DIRs, in any shard
  // The same for every machine that sees the same data sets under the same DIRs, wherever they
  // are mounted: the sum of the StableHash of each one's DIR number and relative way.
  uint64_t fingerprint = 0;
};

// The DIRs checked and their links resolved. Throws DiscoveryError.
Archive OpenArchive(const std::vector<std::string>& dirs, bool followLinks);

// Every data set under the DIRs (searched recursively; links to directories are followed only
// with followLinks, never into a directory already on the way down) that lies in `shard`.
Discovered FindDataSets(const Archive& archive, std::optional<Shard> shard = std::nullopt);

// The same walk, keeping the data sets whose way down from their DIR `keep` takes (those of
// several shards at once, say), `threads` directories at a time (0: as many as the processors
// this process may use, up to 4); the result is the same for any number.
Discovered FindDataSets(const Archive& archive,
                        const std::function<bool(const std::string& relative)>& keep,
                        unsigned threads = 0);

// The fingerprint as reports record it: 16 lowercase hexadecimal digits.
std::string FingerprintText(uint64_t fingerprint);

// The data set's path as shown: its DIR as given, then the way down in the system's separators.
std::string DataSetPath(const Archive& archive, const FoundSet& found);

// The files of a data set found before. False, with `failure` saying why, when its directory
// cannot be read or is no data set now, or a file or directory of it is a link that leads out of
// the DIRs ("link outside the archive: NORV/CSTAT.txt") and links are not to be followed.
bool ResolveDataSet(const Archive& archive, const FoundSet& found, DataSet& set,
                    std::string& failure);

}  // namespace curves::replay
