// The requests to stop arrive as signals; the handler only counts them, which is all a handler
// may safely do, and the driver looks at the count between its steps.

#include <signal.h>

#include <atomic>

#include "platform/Process.h"

namespace curves::platform {

namespace {

std::atomic<int> requests{0};
std::atomic<int> first{0};
static_assert(std::atomic<int>::is_always_lock_free, "touched from a signal handler");

constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnStopSignal(int signal) {
  int none = 0;
  first.compare_exchange_strong(none, signal);
  requests.fetch_add(1);
}

}  // namespace

void CatchStopRequests() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Without SA_RESTART: a wait that a request interrupts returns, and is looked at again.
  action.sa_flags = 0;
  for (int signal : StopSignals) ::sigaction(signal, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

int StopRequests() { return requests.load(); }

int FirstStopSignal() { return first.load(); }

bool EndedFromOutside(int signal) {
  for (int stop : StopSignals) {
    if (signal == stop) return true;
  }
  return signal == SIGKILL;
}

const char* StopSignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
  }
  return "signal";
}

void StopRequestsAnswered() {}

}  // namespace curves::platform
