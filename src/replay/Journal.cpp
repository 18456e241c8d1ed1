/*
 * Keeps a replay's outcomes on disk as they arrive and reads reports back. The constructor, Begin,
 * Record and InOrder share one count of bytes written: Record notes where each line starts, and
 * InOrder seeks back to it. Begin must come before InOrder is run, since the file has its final
 * name only from then on, and Remove after the last reading. LoadReport chooses between a report
 * and the journal beside it, parsing each into a LoadedReport.
 */
#include "replay/Journal.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "replay/Json.h"

namespace curves::replay {

namespace fs = std::filesystem;

namespace {

// The first line of a journal starts so; a report starts with "{\"datasets\"".
constexpr char JournalMark[] = "{\"journal\": 1, ";

// An unopened file gives "" with `error` set; an empty file gives "" with `error` clear, so
// callers test `error` and not the text.
std::string ReadAll(const std::string& path, std::error_code& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::error_code(errno, std::generic_category());
    return "";
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A journal's lines; the last, if a kill cut it short, is left out.
bool ParseJournal(const std::string& bytes, LoadedReport& report, std::string& error) {
  std::size_t end = bytes.find('\n');
  if (end == std::string::npos) {
    error = "a journal without its first line";
    return false;
  }
  // ParseJson throws on text that is not JSON, and so does a lookup of an absent field; both
  // become a false return with the message in `error`.
  try {
    if (!InfoFromJson(ParseJson(bytes.substr(0, end)), report.info, error)) return false;
    // With the bytes "A\nB\nC", A ends at 1 and B runs from 2 to 3; from 4 no newline is found, so
    // C is dropped and the journal still loads with B.
    for (std::size_t at = end + 1; at < bytes.size(); at = end + 1) {
      end = bytes.find('\n', at);
      if (end == std::string::npos) break;
      ReportedSet set;
      if (!DataSetFromJson(ParseJson(bytes.substr(at, end - at)), set, error)) return false;
      report.sets.push_back(std::move(set));
    }
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  // Set after the info line is read, whatever that line says: a journal that is still there does
  // not count as a finished run.
  report.info.complete = false;
  report.fromJournal = true;
  return true;
}

bool ParseReport(const std::string& bytes, LoadedReport& report, std::string& error) {
  try {
    Json json = ParseJson(bytes);
    if (json.kind != Json::Kind::Object || !json.Has("datasets")) {
      error = "not a report of curves-replay (no datasets)";
      return false;
    }
    if (!InfoFromJson(json, report.info, error)) return false;
    for (const Json& item : json["datasets"].items) {
      ReportedSet set;
      if (!DataSetFromJson(item, set, error)) return false;
      report.sets.push_back(std::move(set));
    }
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

}  // namespace

std::string JournalPath(const std::string& report) { return report + ".journal"; }

// Writes to PATH.partial, so a journal already at `path` stays readable until Begin replaces it.
// The info line is closed with its brace here, and its length becomes the offset of the first data
// set's line: after a first line of 120 bytes, the first outcome starts at 120.
Journal::Journal(std::string path, const ReportInfo& info, std::size_t sets)
    : path_(std::move(path)), offsets_(sets, None) {
  const std::string partial = path_ + ".partial";
  out_.open(partial, std::ios::binary | std::ios::trunc);
  if (!out_) throw std::runtime_error("cannot create " + partial);
  std::string first = std::string(JournalMark) + InfoJson(info) + "}\n";
  out_ << first << std::flush;
  if (!out_) throw std::runtime_error("cannot write " + path_);
  written_ = first.size();
}

// Outcomes may be recorded before and after this call: the rename keeps the bytes and append mode
// goes on at their end, so the offsets noted so far stay right.
void Journal::Begin() {
  // Closed for the rename, which Windows refuses on an open file, then appended to.
  out_.close();
  std::error_code error;
  fs::rename(path_ + ".partial", path_, error);
  if (error) throw std::runtime_error("cannot make " + path_ + ": " + error.message());
  out_.open(path_, std::ios::binary | std::ios::app);
  if (!out_) throw std::runtime_error("cannot write " + path_);
}

bool Journal::Record(std::size_t index, const ReportedSet& set) {
  std::string line = DataSetJson(set, true) + "\n";
  // One write of the whole line: flushed at once, so a kill leaves it whole or absent.
  out_.write(line.data(), static_cast<std::streamsize>(line.size()));
  out_.flush();
  // The offset is noted only after the flush has succeeded, so a failed write does not make Has
  // report an outcome that InOrder could not read.
  if (!out_) return false;
  offsets_[index] = written_;
  written_ += line.size();
  return true;
}

// Returns a function that reads the file when it is called, not now: the Journal must outlive it,
// and the file must still be at `path_`. Each call opens the file anew, so the result can be run
// once for every report written from it.
ReportedSets Journal::InOrder(std::function<std::string(std::size_t)> pathOf) const {
  return [this, pathOf](const std::function<void(const ReportedSet&)>& each) {
    std::ifstream in(path_, std::ios::binary);
    std::string line;
    for (std::size_t i = 0; i < offsets_.size(); ++i) {
      ReportedSet set;
      std::string error;
      if (offsets_[i] == None) {
        set.path = pathOf(i);
        set.outcome.status = Status::NotRun;
      } else {
        in.clear();
        in.seekg(static_cast<std::streamoff>(offsets_[i]));
        std::getline(in, line);
        if (!in || !DataSetFromJson(ParseJson(line), set, error)) {
          throw std::runtime_error("cannot read " + path_ + " back");
        }
      }
      each(set);
    }
  };
}

// A failed removal is ignored because LoadReport copes with a journal left behind: it prefers the
// report when both have the same start.
void Journal::Remove() {
  out_.close();
  std::error_code ignored;
  fs::remove(path_, ignored);
}

std::string WriteAtomically(const std::string& path,
                            const std::function<void(std::ostream&)>& write) {
  const std::string partial = path + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) return "cannot create " + partial;
    write(out);
    // Closed before the check, so that a failure while the last buffered bytes are written is seen
    // before the rename replaces the old file.
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(partial, ignored);
      return "cannot write " + partial;
    }
  }
  std::error_code error;
  fs::rename(partial, path, error);
  if (error) {
    fs::remove(partial, error);
    return "cannot write " + path + ": " + error.message();
  }
  return "";
}

std::optional<LoadedReport> LoadReport(const std::string& path, std::string& error) {
  error.clear();
  std::error_code missingReport, missingJournal;
  std::string report = ReadAll(path, missingReport);
  std::string journal = ReadAll(JournalPath(path), missingJournal);
  if (missingReport && missingJournal) {
    // A file that simply does not exist leaves `error` empty, which MergeReports takes for a shard
    // that never ran; another reason, such as a denied permission, is reported.
    if (missingReport != std::errc::no_such_file_or_directory) {
      error = "cannot read " + path + ": " + missingReport.message();
    }
    return std::nullopt;
  }
  LoadedReport fromReport, fromJournal;
  bool haveReport = !missingReport && ParseReport(report, fromReport, error);
  // A report that is there but cannot be parsed ends the load here, before its journal is
  // considered.
  if (!missingReport && !haveReport) {
    error = path + ": " + error;
    return std::nullopt;
  }
  if (!missingJournal && journal.rfind(JournalMark, 0) == 0 &&
      ParseJournal(journal, fromJournal, error)) {
    // The report of the same run has been put in place, and only the journal's removal was
    // cut short; otherwise the journal is of a later run, killed.
    if (haveReport && fromReport.info.start == fromJournal.info.start) return fromReport;
    return fromJournal;
  }
  // A journal that does not parse is passed over when the report was read. `error` may then hold
  // its message although a report is returned, so callers test the result first.
  if (haveReport) return fromReport;
  error = JournalPath(path) + ": " + (error.empty() ? "not a journal" : error);
  return std::nullopt;
}

}  // namespace curves::replay
