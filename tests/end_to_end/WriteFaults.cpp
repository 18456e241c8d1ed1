// Loaded into the program under test (LD_PRELOAD) to make its file calls fail the way a real
// system can, as CURVES_FAULT says:
//   short:N   the Nth write to a regular file (counted over all of them) takes half its
//             bytes, and every write to a regular file after it fails with ENOSPC: a disk
//             that fills up
//   zero:N    from the Nth write to a regular file on, writes return 0 and take nothing
//   part:N    the Nth write to a regular file takes its first 37 bytes; every other write is
//             left alone, so the caller must offer the rest
//   partzero:N  the Nth write to a regular file takes half its bytes, and every write to a
//             regular file after it returns 0 and takes nothing
//   flock:F   taking the lock of a file whose name ends with F fails with EWOULDBLOCK
// Writes to the standard descriptors are never touched, so the report still arrives.

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Fault {
  enum Kind { None, Short, Zero, Part, PartZero, Lock } kind = None;
  long call = 0;
  const char* name = "";
};

Fault Parse() {
  Fault fault;
  const char* text = std::getenv("CURVES_FAULT");
  if (text == nullptr) return fault;
  if (std::strncmp(text, "short:", 6) == 0) {
    fault.kind = Fault::Short;
    fault.call = std::atol(text + 6);
  } else if (std::strncmp(text, "zero:", 5) == 0) {
    fault.kind = Fault::Zero;
    fault.call = std::atol(text + 5);
  } else if (std::strncmp(text, "part:", 5) == 0) {
    fault.kind = Fault::Part;
    fault.call = std::atol(text + 5);
  } else if (std::strncmp(text, "partzero:", 9) == 0) {
    fault.kind = Fault::PartZero;
    fault.call = std::atol(text + 9);
  } else if (std::strncmp(text, "flock:", 6) == 0) {
    fault.kind = Fault::Lock;
    fault.name = text + 6;
  }
  return fault;
}

const Fault& TheFault() {
  static const Fault fault = Parse();
  return fault;
}

bool IsRegularFile(int fd) {
  struct stat status {};
  return fd > 2 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

bool NameEndsWith(int fd, const char* suffix) {
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  std::size_t length = std::strlen(suffix);
  return static_cast<std::size_t>(n) >= length && std::strcmp(path + n - length, suffix) == 0;
}

long writes = 0;

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  using WriteCall = ssize_t (*)(int, const void*, size_t);
  static const auto real = reinterpret_cast<WriteCall>(dlsym(RTLD_NEXT, "write"));
  const Fault& fault = TheFault();
  if (fault.kind == Fault::Short || fault.kind == Fault::Zero) {
    if (IsRegularFile(fd) && ++writes >= fault.call) {
      if (fault.kind == Fault::Zero) return 0;
      if (writes > fault.call) {
        errno = ENOSPC;
        return -1;
      }
      return real(fd, bytes, count / 2);
    }
  }
  if (fault.kind == Fault::Part && IsRegularFile(fd) && ++writes == fault.call) {
    return real(fd, bytes, count < 37 ? count : 37);
  }
  if (fault.kind == Fault::PartZero && IsRegularFile(fd) && ++writes >= fault.call) {
    return writes == fault.call ? real(fd, bytes, count / 2) : 0;
  }
  return real(fd, bytes, count);
}

extern "C" int flock(int fd, int operation) {
  using FlockCall = int (*)(int, int);
  static const auto real = reinterpret_cast<FlockCall>(dlsym(RTLD_NEXT, "flock"));
  const Fault& fault = TheFault();
  if (fault.kind == Fault::Lock && NameEndsWith(fd, fault.name)) {
    errno = EWOULDBLOCK;
    return -1;
  }
  return real(fd, operation);
}
