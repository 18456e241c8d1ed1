// Programs are started with CreateProcessA. Their standard handles must be inheritable, and
// inheritance passes every inheritable handle of the process; so the handles are made, used and
// closed under one lock, and no other code of the process makes inheritable handles. Each
// program runs in a job object of its own, made to end everything in it when its last handle
// closes, so that ending the job (or this process ending in any way) ends whatever it started;
// and in a process group of its own, so that the console's Ctrl+C does not reach it.

#include <chrono>
#include <mutex>
#include <string>

#include "platform/Process.h"
#include "platform/win32/WindowsApi.h"

namespace curves::platform {

namespace {

std::mutex spawnLock;

// The system's text for `code`, without its closing period and line end, and with the file
// that some texts name as "%1" (a program that is no program, say) filled in as `subject`.
std::string Reason(DWORD code, const std::string& subject) {
  char text[256] = {};
  DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                        text[length - 1] == ' ' || text[length - 1] == '.')) {
    --length;
  }
  if (length == 0) return "system error " + std::to_string(code);
  std::string reason(text, length);
  for (std::size_t at = reason.find("%1"); at != std::string::npos;
       at = reason.find("%1", at + subject.size())) {
    reason.replace(at, 2, subject);
  }
  return reason;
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

// Longest wait between looks at the time limit and at the request to end.
constexpr DWORD LookMilliseconds = 20;

// A job that ends every process in it when its handle is closed.
HANDLE MakeJob() {
  HANDLE job = ::CreateJobObjectA(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

}  // namespace

ProcessOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workDir, const std::string& outputPath,
                          const ProcessLimits& limits) {
  ProcessOutcome outcome;
  std::string line;
  AppendArgument(line, program);
  for (const std::string& argument : arguments) AppendArgument(line, argument);

  Handle process;
  Handle job{MakeJob()};
  {
    std::lock_guard<std::mutex> hold(spawnLock);
    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    Handle output{::CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (output.h == INVALID_HANDLE_VALUE) {
      outcome.error = "cannot create " + outputPath + ": " + Reason(::GetLastError(), outputPath);
      return outcome;
    }
    Handle null{::CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (null.h == INVALID_HANDLE_VALUE) {
      outcome.error = "cannot open NUL: " + Reason(::GetLastError(), "NUL");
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
    // Suspended until it is in its job, so that nothing it starts escapes the job.
    if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE,
                          CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP, nullptr, workDir.c_str(),
                          &startup, &info)) {
      outcome.error = "cannot start " + program + ": " + Reason(::GetLastError(), program);
      return outcome;
    }
    if (job.h != nullptr && !::AssignProcessToJobObject(job.h, info.hProcess)) {
      ::CloseHandle(job.h);  // ended by hand below, without the things it starts
      job.h = nullptr;
    }
    ::ResumeThread(info.hThread);
    ::CloseHandle(info.hThread);
    process.h = info.hProcess;
  }
  outcome.started = true;
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    DWORD waited = ::WaitForSingleObject(process.h, LookMilliseconds);
    if (waited == WAIT_OBJECT_0) break;
    if (waited != WAIT_TIMEOUT) {
      outcome.error = "cannot wait for " + program + ": " + Reason(::GetLastError(), program);
      return outcome;
    }
    if (limits.endNow != nullptr && limits.endNow->load()) {
      outcome.ended = true;
    } else if (limits.timeoutSeconds > 0 &&
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >=
                   limits.timeoutSeconds) {
      outcome.timedOut = true;
    } else {
      continue;
    }
    // Windows has no request to end a program without a window: it is ended at once.
    if (job.h != nullptr) {
      ::TerminateJobObject(job.h, 1);
    } else {
      ::TerminateProcess(process.h, 1);
    }
    ::WaitForSingleObject(process.h, INFINITE);
    break;
  }
  DWORD code = 0;
  if (!::GetExitCodeProcess(process.h, &code)) {
    outcome.error =
        "cannot read the exit status of " + program + ": " + Reason(::GetLastError(), program);
    return outcome;
  }
  outcome.exitStatus = static_cast<int>(code);
  return outcome;
}

bool StandardErrorIsTerminal() {
  return ::GetFileType(::GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_CHAR;
}

}  // namespace curves::platform
