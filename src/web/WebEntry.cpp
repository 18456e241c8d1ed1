// The web module's entry: the calls that node and the page make on the WebAssembly build, over
// the one session of the module (embed/Session.h). A caller fills the in-memory directory
// (curves_reset, curves_put_file), then runs the program (curves_run) or the input check
// (curves_check) on it, and reads back what they left. All strings and bytes stay in the
// module's memory until the next call of the same kind.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "embed/Session.h"

namespace curves::web {

namespace {

namespace memory = platform::memory;

embed::Session session;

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

std::string FindingsJson(const embed::CheckOutcome& outcome) {
  std::string out = "{\"completes\":";
  out += outcome.completes ? "true" : "false";
  out += ",\"findings\":[";
  bool first = true;
  for (const embed::Finding& finding : outcome.findings) {
    if (!first) out += ',';
    first = false;
    out += "{\"file\":";
    AppendJsonString(out, finding.file);
    out += ",\"line\":" + std::to_string(finding.line) +
           ",\"column\":" + std::to_string(finding.column);
    out += ",\"token\":";
    AppendJsonString(out, finding.token);
    out += ",\"message\":";
    AppendJsonString(out, finding.message);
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

const char* curves_path(int32_t which) { return embed::RunPath(which); }

// Empties the directory; `directoryExists` 0 makes it a directory that is not there, and a
// `diskBytes` above 0 a disk that holds only so many bytes of result files.
void curves_reset(int32_t directoryExists, int32_t diskBytes) {
  web::ReleaseHeld();
  web::session.Reset(directoryExists != 0, diskBytes);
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
  return web::session.Put(path, bytes, size, readOnly != 0, unreadable != 0) ? 1 : 0;
}

// One run of the program on the directory; gives its exit status.
int32_t curves_run() { return web::session.Run(); }

int32_t curves_file_count() { return web::session.FileCount(); }
const char* curves_file_path(int32_t index) { return web::session.FileAt(index).path; }
const unsigned char* curves_file_bytes(int32_t index) { return web::session.FileAt(index).bytes; }
int32_t curves_file_size(int32_t index) { return web::session.FileAt(index).size; }
int32_t curves_file_written(int32_t index) { return web::session.FileAt(index).written ? 1 : 0; }
int32_t curves_file_open(int32_t index) { return web::session.FileAt(index).open ? 1 : 0; }

const unsigned char* curves_output_bytes() { return web::session.OutputBytes(); }
int32_t curves_output_size() { return web::session.OutputSize(); }

// The input check on the directory, as JSON: {"completes": bool, "findings": [{"file",
// "line", "column", "token", "message", "severity"}]}; line and column are 0 for a finding on
// a file as a whole.
const char* curves_check() {
  web::checkJson = web::FindingsJson(web::session.Check());
  return web::checkJson.c_str();
}

}  // extern "C"
