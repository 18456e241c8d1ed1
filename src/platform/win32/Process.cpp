// Programs are started with CreateProcessA. Their standard handles must be inheritable, and
// inheritance passes every inheritable handle of the process; so the handles are made, used and
// closed under one lock, and no other code of the process makes inheritable handles.

#include <mutex>

#include "platform/Process.h"
#include "platform/win32/WindowsApi.h"

namespace curves::platform {

namespace {

std::mutex spawnLock;

std::string Reason(DWORD code) {
  char text[256] = {};
  DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                        text[length - 1] == ' ' || text[length - 1] == '.')) {
    --length;
  }
  if (length == 0) return "system error " + std::to_string(code);
  return std::string(text, length);
}

// One argument as the C runtime's start-up splits a command line: quoted when it is empty or
// holds blanks or quotes; backslashes doubled only before a quote.
void AppendArgument(std::string& line, const std::string& argument) {
  if (!line.empty()) line += ' ';
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
    line += argument;
    return;
  }
  line += '"';
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"')
      line.append(2 * backslashes + 1, '\\');
    else
      line.append(backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, '\\');
  line += '"';
}

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE && h != nullptr) ::CloseHandle(h);
  }
};

}  // namespace

ProcessOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workDir, const std::string& outputPath) {
  ProcessOutcome outcome;
  std::string line;
  AppendArgument(line, program);
  for (const std::string& argument : arguments) AppendArgument(line, argument);

  Handle process;
  {
    std::lock_guard<std::mutex> hold(spawnLock);
    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    Handle output{::CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (output.h == INVALID_HANDLE_VALUE) {
      outcome.error = "cannot create " + outputPath + ": " + Reason(::GetLastError());
      return outcome;
    }
    Handle null{::CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (null.h == INVALID_HANDLE_VALUE) {
      outcome.error = "cannot open NUL: " + Reason(::GetLastError());
      return outcome;
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null.h;
    startup.hStdOutput = output.h;
    startup.hStdError = null.h;
    PROCESS_INFORMATION info{};
    // No application name: the system then looks the program up as a command and adds ".exe".
    if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, workDir.c_str(),
                          &startup, &info)) {
      outcome.error = "cannot start " + program + ": " + Reason(::GetLastError());
      return outcome;
    }
    ::CloseHandle(info.hThread);
    process.h = info.hProcess;
  }
  outcome.started = true;
  if (::WaitForSingleObject(process.h, INFINITE) != WAIT_OBJECT_0) {
    outcome.error = "cannot wait for " + program + ": " + Reason(::GetLastError());
    return outcome;
  }
  DWORD code = 0;
  if (!::GetExitCodeProcess(process.h, &code)) {
    outcome.error = "cannot read the exit status of " + program + ": " + Reason(::GetLastError());
    return outcome;
  }
  outcome.exitStatus = static_cast<int>(code);
  return outcome;
}

bool StandardErrorIsTerminal() {
  return ::GetFileType(::GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_CHAR;
}

}  // namespace curves::platform
