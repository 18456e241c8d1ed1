// The requests to stop arrive as console events, on a thread of their own that the system
// starts. Ctrl+C and Ctrl+Break are counted and answered at once; for the console's closing,
// the log-off and the shutdown the system ends the process as soon as the handler returns (or
// after about 5 s), so the handler waits until the reports are written.

#include <atomic>

#include "platform/Process.h"
#include "platform/win32/WindowsApi.h"

namespace curves::platform {

namespace {

// The numbers that the C runtime gives these events, and the POSIX one for the closing.
constexpr int SignalInterrupt = 2;
constexpr int SignalTerminate = 15;
constexpr int SignalBreak = 21;
constexpr int SignalHangUp = 1;

std::atomic<int> requests{0};
std::atomic<int> first{0};
HANDLE answered = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  int signal = 0;
  switch (event) {
    case CTRL_C_EVENT:
      signal = SignalInterrupt;
      break;
    case CTRL_BREAK_EVENT:
      signal = SignalBreak;
      break;
    case CTRL_CLOSE_EVENT:
      signal = SignalHangUp;
      break;
    default:
      signal = SignalTerminate;
  }
  int none = 0;
  first.compare_exchange_strong(none, signal);
  requests.fetch_add(1);
  if (signal == SignalHangUp || signal == SignalTerminate) {
    if (answered != nullptr) ::WaitForSingleObject(answered, 10000);
  }
  return TRUE;
}

}  // namespace

void CatchStopRequests() {
  answered = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

int StopRequests() { return requests.load(); }

int FirstStopSignal() { return first.load(); }

bool EndedFromOutside(int) { return false; }

const char* StopSignalName(int signal) {
  switch (signal) {
    case SignalInterrupt:
      return "SIGINT";
    case SignalTerminate:
      return "SIGTERM";
    case SignalBreak:
      return "SIGBREAK";
    case SignalHangUp:
      return "SIGHUP";
  }
  return "signal";
}

void StopRequestsAnswered() {
  if (answered != nullptr) ::SetEvent(answered);
}

}  // namespace curves::platform
