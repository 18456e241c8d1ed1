#include "check/RunCheck.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "grid/GridLookup.h"
#include "platform/DataDirectory.h"
#include "run/InputFiles.h"
#include "run/ResultFiles.h"
#include "run/RunDriver.h"
#include "run/Statistics.h"
#include "runtime/Errors.h"
#include "runtime/NumericEnvironment.h"
#include "text/TextFile.h"

namespace curves::check {

namespace {

// A NaN that no step of a run can store (every invalid operation raises): a Difference entry
// still holding it was not reached. A quiet one, with a payload of its own, which every load,
// store and register move keeps bit for bit; a signalling one comes out quieted wherever the
// value passes through an x87 register (32-bit x86 without SSE), and no entry would match.
constexpr uint64_t NotReachedBits = 0x7FFC'0000'C0DE'C0DEull;
static_assert((NotReachedBits & 0x7FF8'0000'0000'0000ull) == 0x7FF8'0000'0000'0000ull,
              "the marker must be a quiet NaN");

// Compares bits, because a NaN is unequal even to itself and == on the doubles would never match.
bool NotReached(double value) { return std::bit_cast<uint64_t>(value) == NotReachedBits; }

// The first entry that holds SampleMax, bit for bit.
int32_t SampleMaxEntry(const RunData& store) {
  // Comparing bits keeps 0 and -0 apart, which == would not. The result is 0, no valid entry
  // number, when nothing matches.
  for (int32_t i = 1; i <= store.PointCount; ++i) {
    if (std::bit_cast<uint64_t>(store.SampleY[i]) == std::bit_cast<uint64_t>(store.SampleMax)) {
      return i;
    }
  }
  return 0;
}

int32_t PlainCreate(const char* path) {
  std::string reason;
  return PredictCreation(path, reason);
}
void Drop(const unsigned char*, int32_t) {}
void NoClose() {}
constexpr ResultSink Plain{.Create = PlainCreate, .Write = Drop, .Close = NoClose};

// The run's steps after its reading, made on the checker's state, each failure told in the
// terms of its step.
class Computation {
 public:
  Computation(InputValues& values, CheckResult& result, const ResultSink* sink)
      : values_(values), run_(values.run), store_(values.run.Store), result_(result) {
    // The writers' files on the sink. Nothing else of them needs setting: each writer binds its
    // file's name first, which resets every field but the layer, and makes each row's forms
    // before it reads them.
    run_.StatisticsFile.Calls = &ResultSinkCalls();
    run_.SharedFile.Calls = &ResultSinkCalls();
    SinkInto(sink != nullptr ? sink : &Plain);
  }
  ~Computation() { SinkInto(nullptr); }
  Computation(const Computation&) = delete;
  Computation& operator=(const Computation&) = delete;

  // True when every step but the reading, which the checker made itself, completes.
  bool Steps() {
    for (const RunStep& step : RunSteps) {
      if (step.kind == StepKind::Reading) continue;
      if (step.kind == StepKind::DifferencePass) MarkNotReached();
      try {
        step.make(run_);
      } catch (const Exception& error) {
        InitNumericEnvironment();
        Failed(step, error);
        return false;
      }
    }
    return true;
  }

 private:
  void MarkNotReached() {
    for (int32_t i = 1; i <= store_.PointCount; ++i) {
      store_.Difference[i] = std::bit_cast<double>(NotReachedBits);
    }
  }

  void Failed(const RunStep& step, const Exception& error) {
    if (step.kind == StepKind::Statistic) {
      StatisticFailed(step, error);
    } else if (step.kind == StepKind::Writing) {
      WritingFailed(run_.*step.file, error);
    } else {
      Locate(step, error);
    }
  }

  void StatisticFailed(const RunStep& step, const Exception& error) {
    std::string text;
    const int32_t n = store_.PointCount;
    if (n == 0) {
      text = "a count of 0 leaves no differences to average: the mean divides 0 by 0";
    } else if (n == 1) {
      text =
          "a count of 1 gives no standard deviation: it divides by the count minus 1, "
          "which is 0";
    } else {
      text = std::string(step.name) + " of the " + std::to_string(n) + " differences fails";
    }
    AtCount(text, error);
  }

  void WritingFailed(const TextFile& open, const Exception& error) {
    std::string reason;
    if (PredictCreation(open.Name, reason) != 0) {
      result_.Error(open.Name, nullptr, reason, ReportLine(error.Message()));
    } else {
      result_.Error(open.Name, nullptr, "writing it fails", ReportLine(error.Message()));
    }
  }

  void AtEntry(int32_t i, const std::string& text, const Exception& error) {
    // Column 0 stands for the whole line; main prints a column only when it is above 0.
    const Place place{values_.sampleLine[i], 0};
    result_.Error(SampleFilePath, &place, text, ReportLine(error.Message()));
  }
  void AtCount(const std::string& text, const Exception& error) {
    const Place place{values_.countLine, 0};
    result_.Error(SampleFilePath, &place, text, ReportLine(error.Message()));
  }

  // " (entry 3, line 4)": where SampleMax stands.
  std::string LargestYEntry() const {
    const int32_t m = SampleMaxEntry(store_);
    if (m == 0) return "";
    return " (entry " + std::to_string(m) + ", line " + std::to_string(values_.sampleLine[m]) + ")";
  }
  std::string LargestY() const {
    return "the largest y " + Shortest(store_.SampleMax) + LargestYEntry();
  }

  // The pass stops at the difference of the first entry not reached, or at the level of the
  // entry before it: the level is the last step of an entry, so the run's own level function
  // on that entry tells which.
  void Locate(const RunStep& pass, const Exception& error) {
    int32_t k = 1;
    while (k <= store_.PointCount && !NotReached(store_.Difference[k])) ++k;
    if (k > 1) {
      try {
        ComputeLevel(store_.Difference[k - 1], store_.SampleMax);
      } catch (const Exception&) {
        // The unit was reset before this report began, and a fault is found in software: it
        // leaves the unit as it was.
        LevelFailed(k - 1, error);
        return;
      }
    }
    if (k > store_.PointCount) {
      AtCount(std::string(pass.name) + " fails", error);
      return;
    }
    DifferenceFailed(k, error);
  }

  void LevelFailed(int32_t i, const Exception& error) {
    const std::string entry = "entry " + std::to_string(i);
    const std::string difference = Shortest(store_.Difference[i]);
    std::string text;
    if (store_.SampleMax == 0) {
      text = "the largest y is 0" + LargestYEntry() + ", so the level of " + entry +
             " divides its difference " + difference + " by zero";
    } else if (dynamic_cast<const EIntOverflow*>(&error) != nullptr) {
      text = "the level of " + entry + " (500 minus its difference " + difference +
             " as a percentage of " + LargestY() + ") does not fit 32 bits";
    } else if (dynamic_cast<const EInvalidOp*>(&error) != nullptr) {
      text = "the percentage of the level of " + entry + " (its difference " + difference +
             " against " + LargestY() + ") is beyond 64 bits";
    } else {
      text = "the level of " + entry + " (its difference " + difference + " against " + LargestY() +
             ") fails";
    }
    AtEntry(i, text, error);
  }

  void DifferenceFailed(int32_t i, const Exception& error) {
    const std::string entry = "entry " + std::to_string(i);
    const std::string x = Shortest(store_.SampleX[i]);
    std::string reference;
    try {
      reference = Shortest(InterpolateReference(store_.Grid, store_.SampleX[i]));
    } catch (const Exception&) {
      // As in Locate: the unit needs no reset again.
      AtEntry(i,
              "the reference value at the x " + x + " of " + entry +
                  " cannot be interpolated from the grid's values there",
              error);
      return;
    }
    AtEntry(
        i,
        "the difference of " + entry + ", its y " + Shortest(store_.SampleY[i]) +
            " minus the reference value " + reference + " at its x " + x +
            (dynamic_cast<const EOverflow*>(&error) != nullptr ? ", is too large for a 64-bit real"
                                                               : ", cannot be formed"),
        error);
  }

  InputValues& values_;
  RunState& run_;
  RunData& store_;
  CheckResult& result_;
};

std::filesystem::path PathOf(const char* path) { return std::filesystem::path(path); }

// Compares the files, not the spelling of the paths, so a link to an input counts as that input.
// An error gives false instead of an exception.
bool SameFile(const char* a, const char* b) {
  std::error_code error;
  return std::filesystem::equivalent(PathOf(a), PathOf(b), error) && !error;
}

}  // namespace

std::string ShortestByPrintf(double value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The fewest significant digits that read back as the value; printf rounds correctly, so
  // they are also the nearest such digits.
  char text[320];  // room for the fixed form of the largest double, 309 digits
  // At 17 digits every double reads back.
  for (int precision = 0;; ++precision) {
    std::snprintf(text, sizeof text, "%.*e", precision, value);
    if (precision == 16 || std::strtod(text, nullptr) == value) break;
  }
  std::string scientific = text;
  const std::size_t e = scientific.find('e');
  const bool negative = scientific[0] == '-';
  std::string digits = scientific.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const int exponent = std::atoi(scientific.c_str() + e + 1);
  // The fixed form of the same digits; the shorter of the two wins, fixed on a tie.
  std::string fixed = negative ? "-" : "";
  const int size = static_cast<int>(digits.size());
  if (exponent < 0) {
    fixed += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else if (size <= exponent + 1) {
    // A whole number in the fixed form shows all its digits, exact ones, not zeros.
    std::snprintf(text, sizeof text, "%.0f", value);
    fixed = text;
  } else {
    fixed += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
             digits.substr(static_cast<std::size_t>(exponent + 1));
  }
  return fixed.size() <= scientific.size() ? fixed : scientific;
}

std::string Shortest(double value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : "?";
#else
  // A standard library without the shortest form of a double (the web build's).
  return ShortestByPrintf(value);
#endif
}

int32_t PredictCreation(const char* path, std::string& reason) {
  if (const CheckedDirectory* directory = CheckedIn(); directory != nullptr) {
    const int32_t code = directory->PredictCreation(path);
    if (code != 0) reason = "it cannot be written (read-only, or access denied)";
    return code;
  }
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(PathOf(path), error);
  if (error || !std::filesystem::exists(status)) return 0;
  if (std::filesystem::is_directory(status)) {
    reason = "it is a directory, where a run must write a file";
    return platform::ErrorAccessDenied;
  }
  for (const char* input : {SampleFilePath, ReferenceFilePath}) {
    if (SameFile(path, input)) {
      reason = std::string("it is the input file ") + input +
               " under another name, which a run must not overwrite";
      return platform::ErrorAccessDenied;
    }
  }
  // Only a regular file is opened, without creating or emptying it: a pipe or device could
  // block or lose bytes.
  if (!std::filesystem::is_regular_file(status)) return 0;
  std::FILE* file = std::fopen(path, "r+b");
  if (file != nullptr) {
    std::fclose(file);
    return 0;
  }
  // A failed fopen always sets errno: no earlier value is read here.
  if (errno == EACCES || errno == EPERM || errno == EROFS) {
    reason = "it cannot be written (read-only, or access denied)";
    return platform::ErrorAccessDenied;
  }
  return 0;
}

bool CheckComputation(InputValues& values, CheckResult& result, const ResultSink* sink) {
  RunData& store = values.run.Store;
  try {
    IndexGrid(store.Grid);
    DetermineSampleMax(store);
  } catch (const Exception& error) {
    InitNumericEnvironment();
    result.Error(ReferenceFilePath, nullptr, "the grid cannot be indexed",
                 ReportLine(error.Message()));
    return false;
  }
  Computation computation(values, result, sink);
  return computation.Steps();
}

}  // namespace curves::check
