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
//   nocut:N   as short:N, and cutting a file to a length other than 0 fails with EIO, so the
//             part of a block that the short write took cannot be taken back
//   noempty:F emptying a file whose name ends with F (cutting it to length 0) fails with EIO
//   devnull   opening /dev/null fails with ENFILE, so a closed standard descriptor cannot be
//             filled
//   gone:F    every exclusive creation of a file whose name ends with F fails with EEXIST and
//             creates nothing: another process made the file just before and removed it again
//             before the plain open that would take it over
//   goneonce:F  as gone:F, the first such creation only
// Writes to the standard descriptors are never touched, so the report still arrives.
//
// CURVES_PAUSE=flock:F or write:F, with CURVES_PAUSE_DIR=D, stops the program once, just
// before it first locks (or writes) a file whose name ends with F: it creates D/paused and
// waits until D/go exists (at most a minute), then makes the call. A test runs a second
// program in that moment.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

struct Fault {
  enum Kind { None, Short, Zero, Part, PartZero, Lock, NoCut, NoEmpty, DevNull, Gone, GoneOnce };
  Kind kind = None;
  long call = 0;
  const char* name = "";
};

Fault Parse() {
  struct Form {
    const char* prefix;
    Fault::Kind kind;
    bool named;  // the rest is a file name, not a count of calls
  };
  static constexpr Form Forms[] = {
      {"short:", Fault::Short, false},       {"zero:", Fault::Zero, false},
      {"part:", Fault::Part, false},         {"partzero:", Fault::PartZero, false},
      {"flock:", Fault::Lock, true},         {"nocut:", Fault::NoCut, false},
      {"noempty:", Fault::NoEmpty, true},    {"devnull", Fault::DevNull, false},
      {"gone:", Fault::Gone, true},          {"goneonce:", Fault::GoneOnce, true},
  };
  Fault fault;
  const char* text = std::getenv("CURVES_FAULT");
  if (text == nullptr) return fault;
  for (const Form& form : Forms) {
    const std::size_t length = std::strlen(form.prefix);
    if (std::strncmp(text, form.prefix, length) != 0) continue;
    const char* rest = text + length;
    if (form.kind == Fault::DevNull && *rest != '\0') continue;
    fault.kind = form.kind;
    if (form.named) {
      fault.name = rest;
    } else {
      fault.call = std::atol(rest);
    }
    break;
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

struct Pause {
  const char* call = nullptr;  // "flock" or "write"; nullptr: no pause
  const char* name = "";
  std::string directory;
};

Pause ParsePause() {
  Pause pause;
  const char* text = std::getenv("CURVES_PAUSE");
  const char* directory = std::getenv("CURVES_PAUSE_DIR");
  if (text == nullptr || directory == nullptr) return pause;
  if (std::strncmp(text, "flock:", 6) == 0) {
    pause.call = "flock";
    pause.name = text + 6;
  } else if (std::strncmp(text, "write:", 6) == 0) {
    pause.call = "write";
    pause.name = text + 6;
  }
  pause.directory = directory;
  return pause;
}

bool paused = false;

// Before the call `call` on `fd`: the one pause, if this is its moment.
void PauseBefore(const char* call, int fd) {
  static const Pause pause = ParsePause();
  if (paused || pause.call == nullptr || std::strcmp(call, pause.call) != 0) return;
  if (!NameEndsWith(fd, pause.name)) return;
  paused = true;
  if (FILE* marker = std::fopen((pause.directory + "/paused").c_str(), "w")) std::fclose(marker);
  const std::string go = pause.directory + "/go";
  timespec tick{0, 1000000};
  for (int waited = 0; waited < 60000 && access(go.c_str(), F_OK) != 0; ++waited) {
    nanosleep(&tick, nullptr);
  }
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  using WriteCall = ssize_t (*)(int, const void*, size_t);
  static const auto real = reinterpret_cast<WriteCall>(dlsym(RTLD_NEXT, "write"));
  const Fault& fault = TheFault();
  if (fd > 2) PauseBefore("write", fd);
  if (fault.kind == Fault::Short || fault.kind == Fault::Zero || fault.kind == Fault::NoCut) {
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
  PauseBefore("flock", fd);
  if (fault.kind == Fault::Lock && NameEndsWith(fd, fault.name)) {
    errno = EWOULDBLOCK;
    return -1;
  }
  return real(fd, operation);
}

extern "C" int ftruncate(int fd, off_t length) {
  using TruncateCall = int (*)(int, off_t);
  static const auto real = reinterpret_cast<TruncateCall>(dlsym(RTLD_NEXT, "ftruncate"));
  const Fault& fault = TheFault();
  if ((fault.kind == Fault::NoCut && length != 0) ||
      (fault.kind == Fault::NoEmpty && length == 0 && NameEndsWith(fd, fault.name))) {
    errno = EIO;
    return -1;
  }
  return real(fd, length);
}

namespace {

using OpenCall = int (*)(const char*, int, ...);

bool PathEndsWith(const char* path, const char* suffix) {
  const std::size_t n = std::strlen(path), length = std::strlen(suffix);
  return n >= length && std::strcmp(path + n - length, suffix) == 0;
}

// An exclusive creation that another process has just beaten and undone, if this is one.
bool Gone(const char* path, int flags) {
  static bool once = false;
  const Fault& fault = TheFault();
  if (fault.kind != Fault::Gone && fault.kind != Fault::GoneOnce) return false;
  if ((flags & (O_CREAT | O_EXCL)) != (O_CREAT | O_EXCL) || !PathEndsWith(path, fault.name)) {
    return false;
  }
  if (fault.kind == Fault::GoneOnce && once) return false;
  once = true;
  return true;
}

int OpenWithFault(const char* symbol, const char* path, int flags, va_list rest) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    mode = static_cast<mode_t>(va_arg(rest, int));
  }
  if (TheFault().kind == Fault::DevNull && std::strcmp(path, "/dev/null") == 0) {
    errno = ENFILE;
    return -1;
  }
  if (Gone(path, flags)) {
    errno = EEXIST;
    return -1;
  }
  const auto real = reinterpret_cast<OpenCall>(dlsym(RTLD_NEXT, symbol));
  return real(path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  int fd = OpenWithFault("open", path, flags, rest);
  va_end(rest);
  return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  int fd = OpenWithFault("open64", path, flags, rest);
  va_end(rest);
  return fd;
}
