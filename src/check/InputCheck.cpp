#include "check/InputCheck.h"

#include <cmath>
#include <cstring>

#include "check/CheckFiles.h"
#include "number/ParseNumber.h"
#include "platform/DataDirectory.h"
#include "run/InputFiles.h"
#include "run/RunData.h"
#include "runtime/Errors.h"
#include "runtime/IoCheck.h"
#include "runtime/NumericEnvironment.h"
#include "text/TextReader.h"

namespace curves::check {

namespace {

// How far past the last entry the checker looks for entries a run would not read.
constexpr int64_t TrailingLookLimit = int64_t{1} << 20;

enum class Kind { Count, Real, LineEnd };

// One read of a statement: where its token stands and the code it stored (0 for none). The
// token's place and bytes are taken as it is read: the file is not kept.
struct Event {
  Kind kind = Kind::Real;
  std::string role{};  // "the count", "the y of entry 3", ...
  int64_t start = 0;
  int64_t end = 0;
  int32_t code = 0;
  bool countOutOfRange = false;
  Place place{};
  TokenRun run{};  // the token's run (start -1 at the end of the data)
  std::string shown{};
};

std::string IoReportLine(int32_t code) {
  char message[Exception::MessageCapacity];
  FormatIoMessage(code, message);
  return ReportLine(message);
}

bool Holds(const TokenRun& run, const char* bytes) {
  const std::size_t n = std::strlen(bytes);
  for (int32_t i = 0; i + static_cast<int32_t>(n) <= run.kept; ++i) {
    if (std::memcmp(run.bytes + i, bytes, n) == 0) return true;
  }
  return false;
}

// Text in another encoding than the plain single bytes a run reads: named, with the cure.
std::string EncodingProblem(const TokenRun& run) {
  std::string problem;
  const bool atStart = run.start == 0;
  if (atStart && Holds(run, "\xFF\xFE") && run.bytes[0] == 0xFF) {
    problem = "the file is UTF-16 text (little-endian: it begins with the bytes FF FE)";
  } else if (atStart && run.bytes[0] == 0xFE && Holds(run, "\xFE\xFF")) {
    problem = "the file is UTF-16 text (big-endian: it begins with the bytes FE FF)";
  } else if (atStart && run.kept >= 3 && std::memcmp(run.bytes, "\xEF\xBB\xBF", 3) == 0) {
    problem = "the file begins with a UTF-8 byte-order mark (the bytes EF BB BF)";
  } else if (Holds(run, "\xC2\xA0")) {
    problem = "it holds a no-break space (the UTF-8 bytes C2 A0), which is no blank to a run";
  } else if (Holds(run, "\xA0")) {
    problem = "it holds a no-break space (the byte A0), which is no blank to a run";
  } else {
    return "";
  }
  return "; " + problem + ": save the file as plain ASCII text";
}

// One input file, read by the run's reader through the run's TextFile.
class FileWalk {
 public:
  FileWalk(const char* path, CheckResult& result) : path_(path), result_(result) {
    file_.Calls = &TappedInputCalls();
    TapInto(&source_);
  }
  ~FileWalk() { TapInto(nullptr); }
  FileWalk(const FileWalk&) = delete;
  FileWalk& operator=(const FileWalk&) = delete;

  bool Open() {
    BindFileName(file_, path_);
    OpenForReading(file_);
    if (int32_t code = TakeCode(); code != 0) {
      result_.Error(path_, nullptr, OpenProblem(code), IoReportLine(code));
      return false;
    }
    return true;
  }

  bool Close() {
    CloseFile(file_);
    if (int32_t code = TakeCode(); code != 0) {
      result_.Error(path_, nullptr, "closing it failed", IoReportLine(code));
      return false;
    }
    if (shortEntry_.placed) result_.findings.push_back(shortEntry_);
    return true;
  }

  // The count statement: the count, its range, the rest of its line.
  bool ReadCount(int32_t& count, Event& event) {
    statement_.clear();
    event = Event{Kind::Count, "the count"};
    count = ReadInteger(file_);
    Finish(event);
    // As the run: a count the arrays cannot hold, or a negative one, is invalid.
    if (event.code == 0 && !IsValidPointCount(count)) {
      event.code = IoCode::InvalidNumber;
      event.countOutOfRange = true;
      countValue_ = count;
    }
    statement_.push_back(event);
    source_.WatchFrom(event.end);  // whatever else the count line holds
    return EndLine();
  }

  // One entry statement: x, y and the rest of the line, each real stored as the run stores it.
  bool ReadEntry(const std::string& entry, double& x, double& y, Event& xEvent) {
    statement_.clear();
    Event yEvent{};
    if (!ReadStoredReal("the x of " + entry, x, xEvent)) return false;
    if (!ReadStoredReal("the y of " + entry, y, yEvent)) return false;
    NoteShortEntry(entry, xEvent, yEvent);
    return EndLine();
  }

  // The first token of the count line after the count, if any.
  const TokenRun* MoreOnTheLine(const Event& count) const {
    const TokenRun* more = source_.Watched();
    return more != nullptr && more->place.line == count.place.line ? more : nullptr;
  }

  // The first token after the last entry read, looking a bounded way into the rest of the data
  // (a run reads none of it, and it may be endless).
  const TokenRun* MoreAfterTheEntries() {
    source_.WatchFrom(ReadOffset(file_));
    for (int64_t k = 0; k < TrailingLookLimit && source_.Watched() == nullptr; ++k) {
      if (NextByte(file_) == EndMarker) break;
    }
    LastIoCode = 0;  // a read failure past the entries is none of the run's
    return source_.Watched();
  }

  void Warn(const Place& at, const std::string& text) { Add(Severity::Warning, at, text); }

  // Said after "before ..." when the data ends too early.
  std::string endContext;

 private:
  static int32_t TakeCode() {
    int32_t code = LastIoCode;
    LastIoCode = 0;
    return code;
  }

  // Completes an event after its read: the token's place and the code the read stored.
  void Finish(Event& event) {
    event.end = ReadOffset(file_);
    event.code = TakeCode();
    // A token that was read ends where the reader stands; at the end of the data there is none.
    event.start = event.code == 0 || event.code == IoCode::InvalidNumber
                      ? source_.TokenStartBefore(event.end)
                      : event.end;
    Capture(event);
  }

  void Capture(Event& event) {
    event.place = source_.PlaceOf(event.start);
    event.shown = source_.Shown(event.start);
    if (const TokenRun* run = source_.RunAt(event.start))
      event.run = *run;
    else
      event.run.start = -1;
  }

  bool ReadStoredReal(const std::string& role, double& value, Event& event) {
    event = Event{Kind::Real, role};
    try {
      value = NarrowToReal64(ReadReal(file_));
    } catch (const EOverflow& overflow) {
      // Raised at the scaling or at the store, before the statement's check: the run ends here.
      Finish(event);
      event.start = source_.TokenStartBefore(event.end);
      Capture(event);
      Error(event,
            event.shown + " (" + role +
                ") is too large for a 64-bit real, whose largest value is about 1.8E+308",
            ReportLine(overflow.Message()));
      return false;
    }
    Finish(event);
    statement_.push_back(event);
    return true;
  }

  // An entry whose y stands on a later line than its x: its line is one number short, and
  // every later entry of the file is read one number early.
  void NoteShortEntry(const std::string& entry, const Event& x, const Event& y) {
    if (shortEntry_.placed || x.code != 0 || (y.code != 0 && y.code != IoCode::ReadPastEnd)) return;
    if (y.place.line <= x.place.line) return;
    std::string text = entry + " has only one number on its line: ";
    text += y.code == 0 ? "its y is read from line " + std::to_string(y.place.line) +
                              ", and every later entry is read one number early"
                        : "the data ends before its y";
    shortEntry_ = {Severity::Warning, path_, true, x.place, text};
  }

  // The line end and the statement's check: the last code stored in the statement stops it.
  bool EndLine() {
    Event lineEnd{Kind::LineEnd, "the line end"};
    ReadLine(file_);
    Finish(lineEnd);
    statement_.push_back(lineEnd);
    int32_t code = 0;
    for (const Event& event : statement_) {
      if (event.code != 0) code = event.code;
    }
    if (code == 0) return true;
    // The run reports the last code stored; of the reads that stored it, the first is where
    // the trouble starts (at the end of the data, x and y both store 100).
    for (const Event& event : statement_) {
      if (event.code == code) {
        Error(event, Explain(event), IoReportLine(code));
        break;
      }
    }
    return false;
  }

  std::string Explain(const Event& event) const {
    if (event.countOutOfRange) {
      return "the count " + std::to_string(countValue_) +
             " is out of range: a sample file holds 0 to 10,000 points";
    }
    if (event.code == IoCode::InvalidNumber) {
      const int64_t length = event.run.start >= 0 ? event.run.length : 0;
      const int64_t limit = event.kind == Kind::Count ? IntegerTokenLimit : RealTokenLimit;
      std::string encoding = event.run.start >= 0 ? EncodingProblem(event.run) : "";
      if (length > limit) {
        return "number too long: " + event.shown + " (" + event.role + ") has " +
               std::to_string(length) + " bytes, at most " + std::to_string(limit) + encoding;
      }
      if (event.kind == Kind::Count) {
        return event.shown + " is not a valid count" +
               (encoding.empty() ? ": a count is a whole number, decimal or hexadecimal "
                                   "after $, x or 0x"
                                 : encoding);
      }
      return event.shown + " is not a valid number (" + event.role + ")" +
             (encoding.empty() ? ": a real is [sign] digits [. digits] [E|e [sign] digits], "
                                 "with \".\" as the decimal point"
                               : encoding);
    }
    if (event.code == IoCode::ReadPastEnd) {
      std::string where = source_.IsEndMarkerAt(event.end) ? "a Ctrl-Z (byte 26) ends the data here"
                                                           : "the file ends here";
      return where + ", before " + event.role + endContext;
    }
    return "reading failed at " + event.role;
  }

  std::string OpenProblem(int32_t code) const {
    switch (code) {
      case platform::ErrorFileNotFound:
        return "the file does not exist";
      case platform::ErrorPathNotFound:
        return std::string("its directory ") + CURVES_DATA_DIR + " does not exist" +
               (CURVES_DATA_DIR[0] == '/' || CURVES_DATA_DIR[1] == ':'
                    ? ""
                    : " in the working directory; run curves where its NORV directory is");
      case platform::ErrorAccessDenied:
        return "access denied: it cannot be read (or it is a directory)";
      case platform::ErrorFileInUse:
        return "another process holds the file";
      default:
        return "it cannot be opened";
    }
  }

  void Error(const Event& event, const std::string& text, const std::string& announced) {
    result_.Error(path_, &event.place, text, announced);
    if (shortEntry_.placed) {
      shortEntry_.severity = Severity::Note;
      result_.findings.push_back(shortEntry_);
    }
  }

  void Add(Severity severity, const Place& at, const std::string& text) {
    result_.findings.push_back({severity, path_, true, at, text});
  }

  const char* path_;
  SourceText source_;
  CheckResult& result_;
  TextFile file_{};  // zero-filled, as a run's: never named
  std::vector<Event> statement_;
  int32_t countValue_ = 0;
  Finding shortEntry_{Severity::Warning, "", false, {}, ""};  // placed once one is seen
};

void WarnOfInfinity(FileWalk& walk, bool& warned, double value, const Event& event) {
  if (warned || !std::isinf(value)) return;
  walk.Warn(event.place, event.shown + " reads as infinity (" + event.role + ")");
  warned = true;
}

bool CheckSampleFile(InputValues& values, CheckResult& result) {
  RunData& store = values.run.Store;
  FileWalk walk(SampleFilePath, result);
  if (!walk.Open()) return false;
  int32_t count = 0;
  Event countEvent{};
  if (!walk.ReadCount(count, countEvent)) return false;
  store.PointCount = count;
  values.countLine = countEvent.place.line;
  // The count line is read as one number and the rest of the line is dropped: "10 000" is 10.
  if (const TokenRun* more = walk.MoreOnTheLine(countEvent)) {
    SourceText shown;  // the run's own bytes, shown as every token is
    shown.Take(more->bytes, more->kept);
    walk.Warn(more->place, "more on the count line: " + shown.Shown(0) +
                               " is not read, so the count is " + std::to_string(count));
  }
  walk.endContext = " (the count says " + std::to_string(count) + ")";
  bool infinityWarned = false;
  for (int32_t i = 1; i <= count; ++i) {
    Event xEvent{};
    if (!walk.ReadEntry("entry " + std::to_string(i), store.SampleX[i], store.SampleY[i], xEvent))
      return false;
    values.sampleLine[i] = xEvent.place.line;
    WarnOfInfinity(walk, infinityWarned, store.SampleX[i], xEvent);
    if (std::isinf(store.SampleY[i]) && !infinityWarned) {
      walk.Warn(xEvent.place, "the y of entry " + std::to_string(i) + " reads as infinity");
      infinityWarned = true;
    }
  }
  if (const TokenRun* more = walk.MoreAfterTheEntries()) {
    walk.Warn(more->place, "entries after the " + std::to_string(count) +
                               " that the count says are not read, from here on");
  }
  return walk.Close();
}

bool CheckReferenceFile(InputValues& values, CheckResult& result) {
  ReferenceGrid& grid = values.run.Store.Grid;
  FileWalk walk(ReferenceFilePath, result);
  if (!walk.Open()) return false;
  walk.endContext = " (a reference file has 1,000 entries)";
  bool ascendingWarned = false;
  bool infinityWarned = false;
  Event previous{};
  for (int32_t j = 1; j <= GridSize; ++j) {
    Event xEvent{};
    if (!walk.ReadEntry("grid entry " + std::to_string(j), grid.GridX[j], grid.GridY[j], xEvent))
      return false;
    values.gridLine[j] = xEvent.place.line;
    if (j > 1 && !ascendingWarned && !(grid.GridX[j] > grid.GridX[j - 1])) {
      walk.Warn(xEvent.place, "the grid is not ascending: x " + xEvent.shown + " is not above " +
                                  previous.shown + " on line " +
                                  std::to_string(previous.place.line));
      ascendingWarned = true;
    }
    WarnOfInfinity(walk, infinityWarned, grid.GridX[j], xEvent);
    if (std::isinf(grid.GridY[j]) && !infinityWarned) {
      walk.Warn(xEvent.place, "the y of grid entry " + std::to_string(j) + " reads as infinity");
      infinityWarned = true;
    }
    previous = xEvent;
  }
  if (const TokenRun* more = walk.MoreAfterTheEntries()) {
    walk.Warn(more->place, "entries after the 1,000th are not read, from here on");
  }
  return walk.Close();
}

}  // namespace

std::string ReportLine(const char* message) {
  std::string line = message;
  if (!line.empty() && line.back() != '.') line += '.';
  return line;
}

bool CheckResult::HasError() const {
  for (const Finding& finding : findings) {
    if (finding.severity == Severity::Error) return true;
  }
  return false;
}

void CheckResult::Error(const char* file, const Place* place, const std::string& text,
                        const std::string& announced) {
  findings.push_back({Severity::Error, file, place != nullptr, place != nullptr ? *place : Place{},
                      text + "; a run stops with \"" + announced + "\""});
}

bool CheckInputFiles(InputValues& values, CheckResult& result) {
  // As a run: the reference file is opened only once the sample file has been read.
  return CheckSampleFile(values, result) && CheckReferenceFile(values, result);
}

}  // namespace curves::check
