// Fuzz target: curves-check's verdict on a pair of input files against the run's own. The
// bytes are the sample file, or, split at the first "\0\0", the sample and the reference file
// (else a fixed reference of 1,000 lines). The checker reads them and makes the computation;
// then the run's driver runs on the same files, writing its results beside them. Both must
// agree: the run completes exactly when the checker says so, and a failed run's message is
// the one the checker announces.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "check/InputCheck.h"
#include "check/RunCheck.h"
#include "platform/DataDirectory.h"
#include "run/RunDriver.h"
#include "runtime/Errors.h"
#include "runtime/IoCheck.h"
#include "runtime/NumericEnvironment.h"

namespace {

void WriteFile(const char* path, const std::string& bytes) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

const std::string& FixedReference() {
  static const std::string reference = [] {
    std::string text;
    for (int j = 1; j <= 1000; ++j)
      text += std::to_string(j) + " " + std::to_string(10 * j) + "\r\n";
    return text;
  }();
  return reference;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    // The run's fixed directory lies in a directory of the target's own.
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() /
        ("curves-check-fuzz-" + std::to_string(reinterpret_cast<std::uintptr_t>(&FixedReference) ^
                                               static_cast<std::uintptr_t>(std::rand())));
    std::filesystem::create_directories(work / "NORV");
    std::filesystem::current_path(work);
    return true;
  }();
  (void)ready;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find(std::string("\0\0", 2));
  WriteFile(curves::SampleFilePath, bytes.substr(0, split));
  WriteFile(curves::ReferenceFilePath,
            split == std::string::npos ? FixedReference() : bytes.substr(split + 2));

  curves::InitNumericEnvironment();
  curves::LastIoCode = 0;
  auto values = std::make_unique<curves::check::InputValues>();
  curves::check::CheckResult result;
  const bool completes = curves::check::CheckInputFiles(*values, result) &&
                         curves::check::CheckComputation(*values, result, nullptr);

  curves::InitNumericEnvironment();
  curves::LastIoCode = 0;
  auto run = std::make_unique<curves::RunState>();
  std::string message;
  bool threw = false;
  try {
    curves::RunDriver(*run);
  } catch (const curves::Exception& error) {
    curves::InitNumericEnvironment();
    threw = true;
    message = curves::check::ReportLine(error.Message());
  }
  curves::LastIoCode = 0;

  if (completes == threw) std::abort();
  if (threw) {
    const std::string ending = "a run stops with \"" + message + "\"";
    bool announced = false;
    for (const curves::check::Finding& finding : result.findings) {
      const std::string& text = finding.text;
      if (finding.severity == curves::check::Severity::Error && text.size() >= ending.size() &&
          text.compare(text.size() - ending.size(), ending.size(), ending) == 0) {
        announced = true;
      }
    }
    if (!announced) std::abort();
  }
  return 0;
}
