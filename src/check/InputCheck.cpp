#include "check/InputCheck.h"

#include <cmath>

#include "number/ParseNumber.h"
#include "text/TextReader.h"
#include "platform/DataDirectory.h"
#include "run/InputFiles.h"
#include "run/RunData.h"
#include "runtime/Errors.h"
#include "runtime/IoCheck.h"
#include "runtime/NumericEnvironment.h"

namespace curves::check {

namespace {

constexpr int32_t EndOfDataCode = 100;
constexpr int32_t InvalidNumberCode = 106;

enum class Kind { Count, Real, LineEnd };

// One read of a statement: where its token stands and the code it stored (0 for none).
struct Event {
  Kind kind;
  std::string role;  // "the count", "the y of entry 3", ...
  int64_t start = 0;
  int64_t end = 0;
  int32_t code = 0;
  bool countOutOfRange = false;
};

// The second line of a failure report for a message.
std::string ReportLine(const char* message) {
  std::string line = message;
  if (!line.empty() && line.back() != '.') line += '.';
  return line;
}

std::string IoReportLine(int32_t code) {
  char message[Exception::MessageCapacity];
  FormatIoMessage(code, message);
  return ReportLine(message);
}

std::string Stops(const std::string& reportLine) {
  return "; a run stops with \"" + reportLine + "\"";
}

// One input file, read by the run's reader through the run's TextFile.
class FileWalk {
 public:
  FileWalk(const char* path, CheckResult& result) : path_(path), source_(path), result_(result) {}

  bool Open() {
    BindFileName(file_, path_);
    OpenForReading(file_);
    if (int32_t code = TakeCode(); code != 0) {
      Error(nullptr, OpenProblem(code) + Stops(IoReportLine(code)));
      return false;
    }
    return true;
  }

  bool Close() {
    CloseFile(file_);
    if (int32_t code = TakeCode(); code != 0) {
      Error(nullptr, "closing it failed" + Stops(IoReportLine(code)));
      return false;
    }
    return true;
  }

  // The count statement: the count, its range, the rest of its line.
  bool ReadCount(int32_t& count) {
    statement_.clear();
    Event event{Kind::Count, "the count"};
    count = ReadInteger(file_);
    Finish(event);
    countStart = event.start;
    countEnd = event.end;
    // As the run: a count the arrays cannot hold, or a negative one, is invalid.
    if (event.code == 0 && !PointCountFits(count)) {
      event.code = InvalidNumberCode;
      event.countOutOfRange = true;
      countValue_ = count;
    }
    statement_.push_back(event);
    return EndLine();
  }

  // One entry statement: x, y and the rest of the line, each real stored as the run stores it.
  bool ReadEntry(const std::string& entry, double& x, double& y, Event& xEvent, Event& yEvent) {
    statement_.clear();
    if (!ReadStoredReal("the x of " + entry, x, xEvent)) return false;
    if (!ReadStoredReal("the y of " + entry, y, yEvent)) return false;
    return EndLine();
  }

  void Warn(int64_t at, const std::string& text) { Add(Severity::Warning, at, text); }
  std::string Shown(const Event& event) const { return source_.Shown(event.start); }
  std::string Shown(int64_t at) const { return source_.Shown(at); }
  int64_t LineOf(const Event& event) const { return source_.PlaceOf(event.start).line; }
  // The next token byte from `offset` (where the reader stands: -1) to the end of its line,
  // or to the end of the data; -1 for none.
  int64_t NextToken(int64_t offset, bool toEndOfData) const {
    return source_.NextTokenByte(offset < 0 ? ReadOffset(file_) : offset, toEndOfData);
  }

  // Said after "before ..." when the data ends too early.
  std::string endContext;
  int64_t countStart = 0;  // where the count token starts
  int64_t countEnd = 0;    // the offset just after it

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
    event.start = event.code == 0 || event.code == InvalidNumberCode
                      ? source_.TokenStartBefore(event.end)
                      : event.end;
  }

  bool ReadStoredReal(const std::string& role, double& value, Event& event) {
    event = Event{Kind::Real, role};
    try {
      value = NarrowToReal64(ReadReal(file_));
    } catch (const EOverflow& overflow) {
      // Raised at the scaling or at the store, before the statement's check: the run ends here.
      Finish(event);
      event.start = source_.TokenStartBefore(event.end);
      Error(&event, Shown(event) + " (" + role +
                        ") is too large for a 64-bit real, whose largest value is about "
                        "1.8E+308" + Stops(ReportLine(overflow.Message())));
      return false;
    }
    Finish(event);
    statement_.push_back(event);
    return true;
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
        Error(&event, Explain(event) + Stops(IoReportLine(code)));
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
    if (event.code == InvalidNumberCode) {
      const int64_t length = source_.TokenLength(event.start);
      const int64_t limit = event.kind == Kind::Count ? IntegerTokenLimit : RealTokenLimit;
      if (length > limit) {
        return "number too long: " + Shown(event) + " (" + event.role + ") has " +
               std::to_string(length) + " bytes, at most " + std::to_string(limit);
      }
      if (event.kind == Kind::Count) {
        return Shown(event) +
               " is not a valid count: a count is a whole number, decimal or hexadecimal "
               "after $, x or 0x";
      }
      return Shown(event) + " is not a valid number (" + event.role +
             "): a real is [sign] digits [. digits] [E|e [sign] digits], with \".\" as the "
             "decimal point";
    }
    if (event.code == EndOfDataCode) {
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
        return "access denied: the file cannot be read";
      case platform::ErrorFileInUse:
        return "another process holds the file";
      default:
        return "it cannot be opened";
    }
  }

  void Error(const Event* event, const std::string& text) {
    if (event == nullptr) {
      result_.findings.push_back({Severity::Error, path_, false, {}, text});
    } else {
      Add(Severity::Error, event->start, text);
    }
  }

  void Add(Severity severity, int64_t at, const std::string& text) {
    result_.findings.push_back({severity, path_, true, source_.PlaceOf(at), text});
  }

  const char* path_;
  SourceText source_;
  CheckResult& result_;
  TextFile file_{};  // zero-filled, as a run's: never named, on the native file layer
  std::vector<Event> statement_;
  int32_t countValue_ = 0;
};

void WarnOfInfinity(FileWalk& walk, bool& warned, double value, const Event& event) {
  if (warned || !std::isinf(value)) return;
  walk.Warn(event.start, walk.Shown(event) + " reads as infinity (" + event.role + ")");
  warned = true;
}

bool CheckSampleFile(CheckResult& result) {
  FileWalk walk(SampleFilePath, result);
  if (!walk.Open()) return false;
  walk.endContext = "";
  int32_t count = 0;
  if (!walk.ReadCount(count)) return false;
  // The count line is read as one number and the rest of the line is dropped: "10 000" is 10.
  if (int64_t more = walk.NextToken(walk.countEnd, false); more >= 0) {
    walk.Warn(more, "more on the count line: " + walk.Shown(more) +
                        " is not read, so the count is " + std::to_string(count));
  }
  if (count < 2) {
    walk.Warn(walk.countStart,
              "a count of " + std::to_string(count) +
                  " gives no standard deviation: a run reads both files, then stops with "
                  "\"Invalid floating point operation.\"");
  }
  walk.endContext = " (the count says " + std::to_string(count) + ")";
  bool infinityWarned = false;
  for (int32_t i = 1; i <= count; ++i) {
    double x = 0;
    double y = 0;
    Event xEvent{};
    Event yEvent{};
    if (!walk.ReadEntry("entry " + std::to_string(i), x, y, xEvent, yEvent)) return false;
    WarnOfInfinity(walk, infinityWarned, x, xEvent);
    WarnOfInfinity(walk, infinityWarned, y, yEvent);
  }
  if (int64_t more = walk.NextToken(-1, true); more >= 0) {
    walk.Warn(more, "entries after the " + std::to_string(count) +
                        " that the count says are not read, from here on");
  }
  return walk.Close();
}

bool CheckReferenceFile(CheckResult& result) {
  FileWalk walk(ReferenceFilePath, result);
  if (!walk.Open()) return false;
  walk.endContext = " (a reference file has 1,000 entries)";
  bool ascendingWarned = false;
  bool infinityWarned = false;
  double previousX = 0;
  Event previous{};
  for (int32_t j = 1; j <= GridSize; ++j) {
    double x = 0;
    double y = 0;
    Event xEvent{};
    Event yEvent{};
    if (!walk.ReadEntry("grid entry " + std::to_string(j), x, y, xEvent, yEvent)) return false;
    if (j > 1 && !ascendingWarned && !(x > previousX)) {
      walk.Warn(xEvent.start, "the grid is not ascending: x " + walk.Shown(xEvent) +
                                  " is not above " + walk.Shown(previous) + " on line " +
                                  std::to_string(walk.LineOf(previous)));
      ascendingWarned = true;
    }
    WarnOfInfinity(walk, infinityWarned, x, xEvent);
    WarnOfInfinity(walk, infinityWarned, y, yEvent);
    previousX = x;
    previous = xEvent;
  }
  if (int64_t more = walk.NextToken(-1, true); more >= 0) {
    walk.Warn(more, "entries after the 1,000th are not read, from here on");
  }
  return walk.Close();
}

}  // namespace

CheckResult CheckInputFiles() {
  CheckResult result;
  // As a run: the reference file is opened only once the sample file has been read.
  result.runReadsBoth = CheckSampleFile(result) && CheckReferenceFile(result);
  return result;
}

}  // namespace curves::check
