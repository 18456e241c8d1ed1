#pragma once
// The one way the POSIX layer makes a call that a signal can interrupt: an interrupted call
// (-1 with EINTR) has done nothing, so it is made again until it gives another answer. A
// write that took some bytes before the signal returns their count instead, which is an
// answer. close() must not come through here: Linux has released the descriptor by the time
// it reports EINTR, and closing it again could close one that has just been handed out anew.

#include <cerrno>

namespace curves::platform::posix {

template <typename Call>
auto RetryInterrupted(Call call) {
  auto result = call();
  while (result == -1 && errno == EINTR) result = call();
  return result;
}

}  // namespace curves::platform::posix
