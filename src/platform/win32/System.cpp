// What curves-replay asks of the system besides starting programs.

#include <cstdio>
#include <random>

#include "platform/Process.h"
#include "platform/win32/WindowsApi.h"

namespace curves::platform {

unsigned UsableProcessors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  unsigned count = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) {
    for (; process != 0; process &= process - 1) ++count;
  }
  return count > 0 ? count : 1;
}

std::string HostName() {
  char name[256] = {};
  DWORD size = sizeof name;
  if (!::GetComputerNameA(name, &size)) return "";
  return std::string(name, size);
}

std::string MakePrivateDirectory(const std::string& base, const std::string& prefix,
                                 std::string& error) {
  // The temporary directory of a Windows user is the user's own; CreateDirectory fails on a
  // name that exists, so a directory someone else made is never taken.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[16];
    std::snprintf(name, sizeof name, "%08x", static_cast<unsigned>(random()));
    std::string path = base + "\\" + prefix + name;
    if (::CreateDirectoryA(path.c_str(), nullptr)) return path;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  error = "system error " + std::to_string(::GetLastError());
  return "";
}

}  // namespace curves::platform
