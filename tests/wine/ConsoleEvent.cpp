// console_event.exe ctrl-c|ctrl-break TRIGGER PROGRAM [ARGS...]: runs PROGRAM on a console of
// this program's making, as a console runs what is typed at it, and sends the console's
// processes the event each time the file TRIGGER appears (it is removed then), as a user's key
// would. Gives PROGRAM's exit status; 77, with the reason on standard output, when the event
// cannot be sent (once PROGRAM has ended by itself).
// The console: a Windows program that Wine starts without a terminal has one on which no event
// can be generated (error 12); a console made with AllocConsole takes them.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

HANDLE out = nullptr;

// On standard output, where the test reads the replay's.
void Say(const std::string& text) {
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// This program's own share of the events it sends.
BOOL WINAPI Ignore(DWORD) { return TRUE; }

// One argument as the C runtime splits a command line (enough for paths with blanks).
void Append(std::string& line, const char* argument) {
  if (!line.empty()) line += ' ';
  if (*argument != 0 && std::strpbrk(argument, " \t\"") == nullptr) {
    line += argument;
    return;
  }
  line += '"';
  line += argument;
  line += '"';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 ||
      (std::strcmp(argv[1], "ctrl-c") != 0 && std::strcmp(argv[1], "ctrl-break") != 0)) {
    std::fputs("usage: console_event.exe ctrl-c|ctrl-break TRIGGER PROGRAM [ARGS...]\n", stderr);
    return 2;
  }
  const DWORD event = std::strcmp(argv[1], "ctrl-c") == 0 ? CTRL_C_EVENT : CTRL_BREAK_EVENT;
  const char* trigger = argv[2];
  std::string line;
  for (int i = 3; i < argc; ++i) Append(line, argv[i]);
  // The standard handles that the test reads stay those of the test, not the new console's.
  out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  SetHandleInformation(out, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  SetHandleInformation(error, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  FreeConsole();
  if (!AllocConsole()) {
    Say("console_event: cannot make a console: error " + std::to_string(GetLastError()) + "\n");
    return 77;
  }
  SetConsoleCtrlHandler(Ignore, TRUE);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = out;
  startup.hStdError = error;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &info)) {
    Say("console_event: cannot start " + line + ": error " + std::to_string(GetLastError()) + "\n");
    return 2;
  }
  CloseHandle(info.hThread);
  DWORD failure = 0;
  while (WaitForSingleObject(info.hProcess, 10) == WAIT_TIMEOUT) {
    if (GetFileAttributesA(trigger) == INVALID_FILE_ATTRIBUTES) continue;
    DeleteFileA(trigger);
    if (!GenerateConsoleCtrlEvent(event, 0)) failure = GetLastError();
  }
  if (failure != 0) {
    Say("console_event: cannot send the event: error " + std::to_string(failure) + "\n");
    return 77;
  }
  DWORD code = 1;
  GetExitCodeProcess(info.hProcess, &code);
  return static_cast<int>(code);
}
