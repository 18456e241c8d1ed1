// The web module's entry: the calls that node and the page make on the WebAssembly build. A
// caller fills the in-memory directory (curves_reset, curves_put_file), then runs the program
// (curves_run) or the input check (curves_check) on it, and reads back what they left. All
// strings and bytes stay in the module's memory until the next call of the same kind.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "check/InputCheck.h"
#include "check/RunCheck.h"
#include "platform/DataDirectory.h"
#include "platform/memory/MemoryFiles.h"
#include "run/RunDriver.h"
#include "run/TopLevel.h"
#include "runtime/IoCheck.h"
#include "runtime/NumericEnvironment.h"
#include "text/TextFile.h"

namespace curves::web {

namespace {

namespace memory = platform::memory;

// The run's state, zero-filled before each run as the process's is before the program starts.
static_assert(std::is_trivially_copyable_v<RunState>);
RunState runState;

// The input bytes the caller handed over; the directory refers to them until the next reset.
unsigned char* heldBytes[memory::FileCapacity];
int32_t heldCount = 0;

void ReleaseHeld() {
  for (int32_t i = 0; i < heldCount; ++i) std::free(heldBytes[i]);
  heldCount = 0;
}

// JSON text of one byte string; bytes at or above 0x80 become the characters of the same
// number, so that a script sees each byte as one character.
void AppendJsonString(std::string& out, const std::string& text) {
  out += '"';
  for (char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      static constexpr char Hex[] = "0123456789abcdef";
      out += "\\u00";
      out += Hex[c >> 4];
      out += Hex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

const memory::FileView* FindFile(const std::string& path, memory::FileView& view) {
  for (int32_t i = 0; i < memory::FileCount(); ++i) {
    view = memory::FileAt(i);
    if (path == view.path) return &view;
  }
  return nullptr;
}

// The token that begins at a line and column of a file: its bytes up to the next blank, line
// end or end marker (the bytes a number may be made of are 33..255 but 26).
std::string TokenAt(const std::string& path, int64_t line, int64_t column) {
  memory::FileView view{};
  if (FindFile(path, view) == nullptr || line < 1 || column < 1) return "";
  int64_t offset = 0;
  for (int64_t at = 1; at < line && offset < view.size; ++offset) {
    unsigned char c = view.bytes[offset];
    if (c == '\r' && offset + 1 < view.size && view.bytes[offset + 1] == '\n') ++offset;
    if (c == '\r' || c == '\n') ++at;
  }
  offset += column - 1;
  std::string token;
  for (; offset < view.size; ++offset) {
    unsigned char c = view.bytes[offset];
    if (c <= LastBlank || c == EndMarker) break;
    token += static_cast<char>(c);
  }
  return token;
}

std::string FindingsJson(const check::CheckResult& result, bool completes) {
  std::string out = "{\"completes\":";
  out += completes ? "true" : "false";
  out += ",\"findings\":[";
  bool first = true;
  for (const check::Finding& finding : result.findings) {
    if (!first) out += ',';
    first = false;
    const int64_t line = finding.placed ? finding.place.line : 0;
    const int64_t column = finding.placed ? finding.place.column : 0;
    out += "{\"file\":";
    AppendJsonString(out, finding.file);
    out += ",\"line\":" + std::to_string(line) + ",\"column\":" + std::to_string(column);
    out += ",\"token\":";
    AppendJsonString(out, finding.placed ? TokenAt(finding.file, line, column) : "");
    out += ",\"message\":";
    AppendJsonString(out, finding.text);
    out += ",\"severity\":";
    out += finding.severity == check::Severity::Error     ? "\"error\""
           : finding.severity == check::Severity::Warning ? "\"warning\""
                                                          : "\"note\"";
    out += '}';
  }
  out += "]}";
  return out;
}

std::string checkJson;

}  // namespace

}  // namespace curves::web

extern "C" {

using namespace curves;
namespace memory = curves::platform::memory;

// The paths a run uses, by number: 0 the sample file, 1 the reference file, 2..5 the result
// files in the order they are written.
const char* curves_path(int32_t which) {
  static constexpr const char* Paths[] = {SampleFilePath, ReferenceFilePath, StatisticsFilePath,
                                          CommaTablePath, BlankTablePath,    GridIndexTablePath};
  return which >= 0 && which < 6 ? Paths[which] : "";
}

// Empties the directory; `directoryExists` 0 makes it a directory that is not there, and a
// `diskBytes` above 0 a disk that holds only so many bytes of result files.
void curves_reset(int32_t directoryExists, int32_t diskBytes) {
  web::ReleaseHeld();
  memory::ResetFiles(directoryExists != 0, diskBytes);
}

// Room for `size` bytes of a file that curves_put_file will take over.
unsigned char* curves_file_buffer(int32_t size) {
  if (web::heldCount == memory::FileCapacity) return nullptr;
  auto* bytes = static_cast<unsigned char*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1));
  if (bytes != nullptr) web::heldBytes[web::heldCount++] = bytes;
  return bytes;
}

int32_t curves_put_file(const char* path, const unsigned char* bytes, int32_t size,
                        int32_t readOnly, int32_t unreadable) {
  return memory::PutFile(path, bytes, size, readOnly != 0, unreadable != 0) ? 1 : 0;
}

// One run of the program on the directory; gives its exit status.
int32_t curves_run() {
  std::memset(&web::runState, 0, sizeof web::runState);
  LastIoCode = 0;
  return RunUnderTopLevelHandler(web::runState, RunDriver);
}

int32_t curves_file_count() { return memory::FileCount(); }
const char* curves_file_path(int32_t index) { return memory::FileAt(index).path; }
const unsigned char* curves_file_bytes(int32_t index) { return memory::FileAt(index).bytes; }
int32_t curves_file_size(int32_t index) { return memory::FileAt(index).size; }
int32_t curves_file_written(int32_t index) { return memory::FileAt(index).written ? 1 : 0; }
int32_t curves_file_open(int32_t index) { return memory::FileAt(index).open ? 1 : 0; }

const unsigned char* curves_output_bytes() { return memory::StandardOutputBytes(); }
int32_t curves_output_size() { return memory::StandardOutputSize(); }

// The input check on the directory, as JSON: {"completes": bool, "findings": [{"file",
// "line", "column", "token", "message", "severity"}]}; line and column are 0 for a finding on
// a file as a whole.
const char* curves_check() {
  InitNumericEnvironment();
  LastIoCode = 0;
  static check::InputValues values;
  std::memset(&values, 0, sizeof values);
  check::CheckResult result;
  const bool completes = check::CheckInputFiles(values, result) &&
                         check::CheckComputation(values, result, nullptr);
  web::checkJson = web::FindingsJson(result, completes);
  return web::checkJson.c_str();
}

}  // extern "C"
