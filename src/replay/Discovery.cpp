#include "replay/Discovery.h"

#include <algorithm>
#include <cstdio>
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
  std::string failure;  // not empty when the directory cannot be read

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
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    listing.byFoldedName[Folded(it->path().filename().string())].push_back(*it);
  }
  if (error) listing.failure = "cannot read " + directory.string() + ": " + error.message();
  return listing;
}

// What a directory holds of a data set: where its files lie, if both input files are there.
struct SetFiles {
  bool isSet = false;
  std::string error;  // the directory, or its NORV/, cannot be read: a data set that fails
  const fs::directory_entry* norv = nullptr;
  Listing norvListing;
};

bool HasInputs(const Listing& files) {
  return files.Find(SampleFileName, false) != nullptr &&
         files.Find(ReferenceFileName, false) != nullptr;
}

SetFiles LookAt(const Listing& listing) {
  SetFiles files;
  if (!listing.failure.empty()) {
    files.isSet = true;
    files.error = listing.failure;
    return files;
  }
  files.norv = listing.Find("NORV", true);
  if (files.norv != nullptr) {
    files.norvListing = List(files.norv->path());
    if (!files.norvListing.failure.empty()) {
      files.isSet = true;
      files.error = files.norvListing.failure;
      return files;
    }
    if (HasInputs(files.norvListing)) {
      files.isSet = true;
      return files;
    }
    files.norv = nullptr;
  }
  files.isSet = HasInputs(listing);
  return files;
}

bool Inside(const fs::path& canonical, const std::vector<fs::path>& roots) {
  for (const fs::path& root : roots) {
    fs::path way = canonical.lexically_relative(root);
    if (!way.empty() && *way.begin() != "..") return true;
  }
  return false;
}

struct Walker {
  const Archive& archive;
  const std::function<bool(const std::string&)>& keep;
  uint32_t root = 0;
  Discovered& found;
  std::vector<fs::path> onTheWay;  // the directories being walked, for links that lead back

  void Walk(const fs::path& directory, const std::string& relative) {
    Listing listing = List(directory);
    SetFiles files = LookAt(listing);
    if (files.isSet) {
      ++found.archiveCount;
      found.fingerprint += StableHash(std::to_string(root) + "/" + relative);
      if (keep(relative)) found.sets.push_back(FoundSet{root, relative});
    }
    for (const auto& [folded, entries] : listing.byFoldedName) {
      for (const fs::directory_entry& entry : entries) {
        std::error_code error;
        if (!entry.is_directory(error)) continue;
        // The NORV/ of a data set is part of it, not a data set of its own.
        if (files.norv != nullptr && entry.path() == files.norv->path()) continue;
        if (entry.is_symlink(error) && !archive.followLinks) continue;
        std::string name = entry.path().filename().generic_string();
        const std::string below = relative == "." ? name : relative + "/" + name;
        if (!archive.followLinks) {
          Walk(entry.path(), below);
          continue;
        }
        // Following links, a directory already on the way down is not walked again.
        fs::path target = fs::canonical(entry.path(), error);
        if (error || std::find(onTheWay.begin(), onTheWay.end(), target) != onTheWay.end()) {
          continue;
        }
        onTheWay.push_back(target);
        Walk(entry.path(), below);
        onTheWay.pop_back();
      }
    }
  }
};

}  // namespace

Archive OpenArchive(const std::vector<std::string>& dirs, bool followLinks) {
  Archive archive;
  archive.followLinks = followLinks;
  for (const std::string& dir : dirs) {
    std::error_code error;
    if (!fs::is_directory(dir, error)) {
      throw DiscoveryError("cannot read " + dir + ": " +
                           (error ? error.message() : std::string("not a directory")));
    }
    fs::path canonical = fs::canonical(dir, error);
    if (error) throw DiscoveryError("cannot read " + dir + ": " + error.message());
    archive.dirs.push_back(dir);
    archive.canonical.push_back(canonical);
  }
  return archive;
}

Discovered FindDataSets(const Archive& archive, std::optional<Shard> shard) {
  return FindDataSets(
      archive, [&](const std::string& relative) { return !shard || InShard(relative, *shard); });
}

Discovered FindDataSets(const Archive& archive,
                        const std::function<bool(const std::string& relative)>& keep) {
  Discovered found;
  for (uint32_t root = 0; root < archive.dirs.size(); ++root) {
    std::size_t first = found.sets.size();
    Walker walker{archive, keep, root, found, {archive.canonical[root]}};
    walker.Walk(archive.dirs[root], ".");
    std::sort(found.sets.begin() + static_cast<std::ptrdiff_t>(first), found.sets.end(),
              [](const FoundSet& a, const FoundSet& b) { return a.relative < b.relative; });
  }
  return found;
}

std::string FingerprintText(uint64_t fingerprint) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(fingerprint));
  return text;
}

std::string DataSetPath(const Archive& archive, const FoundSet& found) {
  const std::string& given = archive.dirs[found.root];
  if (found.relative == ".") return given;
  return (fs::path(given) / fs::path(found.relative)).make_preferred().string();
}

bool ResolveDataSet(const Archive& archive, const FoundSet& found, DataSet& set,
                    std::string& failure) {
  set = DataSet{};
  set.relative = found.relative;
  set.path = DataSetPath(archive, found);
  Listing listing = List(set.path);
  SetFiles files = LookAt(listing);
  if (!files.error.empty()) {
    failure = files.error;
    return false;
  }
  if (!files.isSet) {
    failure = "no data set now: the input files are gone";
    return false;
  }
  const Listing& inputs = files.norv != nullptr ? files.norvListing : listing;
  const std::string prefix = files.norv != nullptr ? "NORV/" : "";
  // A link is read only where it leads into the archive (or links are to be followed). The walk
  // reached the directory through no link, so a file that is none lies in the archive.
  auto take = [&](const fs::directory_entry& entry, fs::path& into) {
    std::error_code error;
    if (!archive.followLinks && entry.is_symlink(error) &&
        !Inside(fs::canonical(entry.path(), error), archive.canonical)) {
      failure = "link outside the archive: " + prefix + entry.path().filename().string();
      return false;
    }
    into = entry.path();
    return true;
  };
  if (files.norv != nullptr && !archive.followLinks) {
    std::error_code error;
    if (files.norv->is_symlink(error) &&
        !Inside(fs::canonical(files.norv->path(), error), archive.canonical)) {
      failure = "link outside the archive: " + files.norv->path().filename().string();
      return false;
    }
  }
  if (!take(*inputs.Find(SampleFileName, false), set.sampleFile) ||
      !take(*inputs.Find(ReferenceFileName, false), set.referenceFile)) {
    return false;
  }
  for (std::size_t i = 0; i < ResultFileNames.size(); ++i) {
    if (const fs::directory_entry* result = inputs.Find(ResultFileNames[i], false)) {
      fs::path path;
      if (!take(*result, path)) return false;
      set.archived[i] = path;
    }
  }
  return true;
}

}  // namespace curves::replay
