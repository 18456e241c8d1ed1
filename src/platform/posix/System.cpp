// What curves-replay asks of the system besides starting programs.

#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/Process.h"

namespace curves::platform {

unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string MakePrivateDirectory(const std::string& base, const std::string& prefix,
                                 std::string& error) {
  // mkdtemp makes it with mode 0700 whatever the umask, under a name no one else has.
  std::string pattern = base + "/" + prefix + "XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  if (::mkdtemp(path.data()) == nullptr) {
    error = std::generic_category().message(errno);
    return "";
  }
  return path.data();
}

}  // namespace curves::platform
