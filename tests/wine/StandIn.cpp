// stand_in.exe: stands in for curves.exe in curves-replay.exe's stop tests. Each run appends
// "run" to the file that CURVES_STAND_IN_LOG names. For a data set whose sample count (in
// C:\NORV\VeltoOutC.txt) starts with 0 it never ends, and first starts a copy of itself
// ("wait", which appends "wait") that never ends either, so that ending the run must end what
// the run started. Any other data
// set waits CURVES_STAND_IN_PAUSE milliseconds and then runs CURVES_STAND_IN_PROGRAM (curves.exe)
// and gives its exit status. "--version" says "stand-in".

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Environment(const char* name) {
  char value[1024] = {};
  DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

// Starts `line` with this program's standard handles; its process, or null.
HANDLE Start(std::string line) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &info)) {
    return nullptr;
  }
  CloseHandle(info.hThread);
  return info.hProcess;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("stand-in");
    return 0;
  }
  const bool waiting = argc == 2 && std::strcmp(argv[1], "wait") == 0;
  const std::string log = Environment("CURVES_STAND_IN_LOG");
  if (!log.empty()) {
    if (std::FILE* file = std::fopen(log.c_str(), "ab")) {
      std::fputs(waiting ? "wait\n" : "run\n", file);
      std::fclose(file);
    }
  }
  if (waiting) {
    Sleep(INFINITE);
    return 0;
  }
  char first = 0;
  if (std::FILE* sample = std::fopen("C:\\NORV\\VeltoOutC.txt", "rb")) {
    first = static_cast<char>(std::fgetc(sample));
    std::fclose(sample);
  }
  if (first == '0') {
    if (Start(std::string("\"") + argv[0] + "\" wait") == nullptr) return 3;
    Sleep(INFINITE);
  }
  Sleep(static_cast<DWORD>(std::atoi(Environment("CURVES_STAND_IN_PAUSE").c_str())));
  HANDLE program = Start("\"" + Environment("CURVES_STAND_IN_PROGRAM") + "\"");
  if (program == nullptr) return 3;
  WaitForSingleObject(program, INFINITE);
  DWORD code = 3;
  GetExitCodeProcess(program, &code);
  return static_cast<int>(code);
}
