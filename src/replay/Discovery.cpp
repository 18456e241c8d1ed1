#include "replay/Discovery.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "platform/Process.h"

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

// Each thread costs memory (a heap of its own, and the listing it holds), and the replay of a
// small shard must stay small.
constexpr unsigned MaxWalkThreads = 4;

// A directory still to be walked: its DIR, its way down from there, and (following links) the
// directories on the way to it, which are not walked again.
struct Pending {
  uint32_t root = 0;
  std::string relative;
  std::vector<fs::path> onTheWay;
};

// The walk, several directories at a time: on one thread, a hundred thousand data sets took
// seconds, all of them before the first run. The directories found are taken last first, so
// that those waiting stay about as few as the listings on one way down.
class Walk {
 public:
  Walk(const Archive& archive, const std::function<bool(const std::string&)>& keep)
      : archive_(archive), keep_(keep) {}

  Discovered Run(unsigned threads) {
    for (uint32_t root = 0; root < archive_.dirs.size(); ++root) {
      pending_.push_back(Pending{root, ".", {archive_.canonical[root]}});
    }
    std::vector<Discovered> found(std::max(threads, 1u));
    std::vector<std::exception_ptr> failures(found.size());
    auto work = [&](std::size_t t) {
      try {
        Work(found[t]);
      } catch (...) {
        failures[t] = std::current_exception();
        std::lock_guard<std::mutex> hold(lock_);
        failed_ = true;
        changed_.notify_all();
      }
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < found.size(); ++t) helpers.emplace_back(work, t);
    work(0);
    for (std::thread& helper : helpers) helper.join();
    for (const std::exception_ptr& failure : failures) {
      if (failure) std::rethrow_exception(failure);
    }
    Discovered all = std::move(found[0]);
    for (std::size_t t = 1; t < found.size(); ++t) {
      all.archiveCount += found[t].archiveCount;
      all.fingerprint += found[t].fingerprint;
      all.sets.insert(all.sets.end(), std::make_move_iterator(found[t].sets.begin()),
                      std::make_move_iterator(found[t].sets.end()));
    }
    std::sort(all.sets.begin(), all.sets.end(), [](const FoundSet& a, const FoundSet& b) {
      return a.root != b.root ? a.root < b.root : a.relative < b.relative;
    });
    return all;
  }

 private:
  void Work(Discovered& found) {
    for (;;) {
      Pending next;
      {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return failed_ || !pending_.empty() || busy_ == 0; });
        if (failed_ || pending_.empty()) return;
        next = std::move(pending_.back());
        pending_.pop_back();
        ++busy_;
      }
      std::vector<Pending> below = Look(next, found);
      std::lock_guard<std::mutex> hold(lock_);
      for (Pending& directory : below) pending_.push_back(std::move(directory));
      --busy_;
      // Woken for work, or for the end; a data set's directory (nothing below) wakes no one while
      // others are still busy (whoever waits then finds nothing to take).
      if (!below.empty() || busy_ == 0) changed_.notify_all();
    }
  }

  // One directory: a data set or not, and the directories below it still to walk.
  std::vector<Pending> Look(const Pending& at, Discovered& found) const {
    const fs::path dir(archive_.dirs[at.root]);
    Listing listing = List(at.relative == "." ? dir : dir / fs::path(at.relative));
    SetFiles files = LookAt(listing);
    if (files.isSet) {
      ++found.archiveCount;
      found.fingerprint += StableHash(std::to_string(at.root) + "/" + at.relative);
      if (keep_(at.relative)) found.sets.push_back(FoundSet{at.root, at.relative});
    }
    std::vector<Pending> below;
    for (const auto& [folded, entries] : listing.byFoldedName) {
      for (const fs::directory_entry& entry : entries) {
        std::error_code error;
        if (!entry.is_directory(error)) continue;
        // The NORV/ of a data set is part of it, not a data set of its own.
        if (files.norv != nullptr && entry.path() == files.norv->path()) continue;
        if (entry.is_symlink(error) && !archive_.followLinks) continue;
        std::string name = entry.path().filename().generic_string();
        Pending next{at.root, at.relative == "." ? name : at.relative + "/" + name, {}};
        if (archive_.followLinks) {
          // Following links, a directory already on the way down is not walked again.
          fs::path target = fs::canonical(entry.path(), error);
          if (error ||
              std::find(at.onTheWay.begin(), at.onTheWay.end(), target) != at.onTheWay.end()) {
            continue;
          }
          next.onTheWay = at.onTheWay;
          next.onTheWay.push_back(std::move(target));
        }
        below.push_back(std::move(next));
      }
    }
    return below;
  }

  const Archive& archive_;
  const std::function<bool(const std::string&)>& keep_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Pending> pending_;
  unsigned busy_ = 0;
  bool failed_ = false;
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
                        const std::function<bool(const std::string& relative)>& keep,
                        unsigned threads) {
  if (threads == 0) threads = std::min(platform::UsableProcessors(), MaxWalkThreads);
  return Walk(archive, keep).Run(threads);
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
