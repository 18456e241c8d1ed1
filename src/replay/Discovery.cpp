#include "replay/Discovery.h"

#include <algorithm>
#include <map>

namespace curves::replay {

namespace fs = std::filesystem;

namespace {

std::string Folded(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

// The entries of one directory by their case-folded names. Where two names fold alike (possible
// on Linux) the one spelled exactly as wanted wins, then the first in byte order.
struct Listing {
  std::map<std::string, std::vector<fs::directory_entry>> byFoldedName;

  const fs::directory_entry* Find(const std::string& name, bool directory) const {
    auto found = byFoldedName.find(Folded(name));
    if (found == byFoldedName.end()) return nullptr;
    const fs::directory_entry* best = nullptr;
    for (const fs::directory_entry& entry : found->second) {
      std::error_code error;
      bool fits = directory ? entry.is_directory(error) : entry.is_regular_file(error);
      if (!fits) continue;
      if (entry.path().filename() == name) return &entry;
      if (best == nullptr || entry.path().filename() < best->path().filename()) best = &entry;
    }
    return best;
  }
};

Listing List(const fs::path& directory) {
  Listing listing;
  std::error_code error;
  fs::directory_iterator it(directory, error);
  if (error) throw DiscoveryError("cannot read " + directory.string() + ": " + error.message());
  for (; it != fs::directory_iterator(); it.increment(error)) {
    listing.byFoldedName[Folded(it->path().filename().string())].push_back(*it);
  }
  if (error) throw DiscoveryError("cannot read " + directory.string() + ": " + error.message());
  return listing;
}

// The data set whose files lie in `files`, if both input files are there.
bool FillDataSet(const Listing& files, DataSet& set) {
  const fs::directory_entry* sample = files.Find(SampleFileName, false);
  const fs::directory_entry* reference = files.Find(ReferenceFileName, false);
  if (sample == nullptr || reference == nullptr) return false;
  set.sampleFile = sample->path();
  set.referenceFile = reference->path();
  for (std::size_t i = 0; i < ResultFileNames.size(); ++i) {
    if (const fs::directory_entry* result = files.Find(ResultFileNames[i], false)) {
      set.archived[i] = result->path();
    }
  }
  return true;
}

void Walk(const std::string& given, const fs::path& directory, const std::string& relative,
          std::vector<DataSet>& found) {
  Listing listing = List(directory);
  DataSet set;
  set.relative = relative;
  // The DIR as given, then the way down in the system's own separators.
  set.path =
      relative == "." ? given : (fs::path(given) / fs::path(relative)).make_preferred().string();
  const fs::directory_entry* norv = listing.Find("NORV", true);
  bool isSet = false;
  if (norv != nullptr && !norv->is_symlink()) {
    isSet = FillDataSet(List(norv->path()), set);
  }
  if (!isSet) isSet = FillDataSet(listing, set);
  if (isSet) found.push_back(std::move(set));

  for (const auto& [folded, entries] : listing.byFoldedName) {
    for (const fs::directory_entry& entry : entries) {
      std::error_code error;
      if (entry.is_symlink(error) || !entry.is_directory(error)) continue;
      // The NORV/ of a data set is part of it, not a data set of its own.
      if (isSet && norv != nullptr && entry.path() == norv->path()) continue;
      std::string name = entry.path().filename().generic_string();
      Walk(given, entry.path(), relative == "." ? name : relative + "/" + name, found);
    }
  }
}

}  // namespace

std::vector<DataSet> FindDataSets(const std::vector<std::string>& dirs) {
  std::vector<DataSet> all;
  for (const std::string& dir : dirs) {
    std::error_code error;
    if (!fs::is_directory(dir, error)) {
      throw DiscoveryError("cannot read " + dir + ": " +
                           (error ? error.message() : std::string("not a directory")));
    }
    std::vector<DataSet> found;
    Walk(dir, dir, ".", found);
    std::sort(found.begin(), found.end(),
              [](const DataSet& a, const DataSet& b) { return a.relative < b.relative; });
    for (DataSet& set : found) all.push_back(std::move(set));
  }
  return all;
}

}  // namespace curves::replay
