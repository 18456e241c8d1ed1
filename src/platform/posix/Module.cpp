// Images are found with the dynamic loader's own query. For the executable itself the loader
// knows no reliable path (it reports the command's argv[0], which may be relative, a bare name
// or anything the caller chose), so its path is read from /proc/self/exe instead.

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstring>

#include "platform/Module.h"

#if !defined(__linux__)
#error "the executable's path comes from /proc/self/exe, which this system does not have"
#endif

namespace curves::platform {

namespace {

// Copies at most capacity - 1 characters and terminates.
void CopyPath(const char* from, char* path, int32_t capacity) {
  std::size_t n = std::strlen(from);
  std::size_t room = static_cast<std::size_t>(capacity) - 1;
  if (n > room) n = room;
  std::memcpy(path, from, n);
  path[n] = '\0';
}

struct MainProgramQuery {
  std::uintptr_t address;
  bool inside;
};

// The loader visits the executable first; its loaded segments tell whether it holds the
// address. Returning nonzero stops the walk after that first image.
int CheckMainProgram(dl_phdr_info* info, std::size_t, void* data) {
  auto* query = static_cast<MainProgramQuery*>(data);
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    if (query->address >= start && query->address - start < segment.p_memsz) {
      query->inside = true;
    }
  }
  return 1;
}

bool InMainProgram(const void* address) {
  MainProgramQuery query{reinterpret_cast<std::uintptr_t>(address), false};
  dl_iterate_phdr(CheckMainProgram, &query);
  return query.inside;
}

}  // namespace

bool FindModule(const void* address, char* path, int32_t capacity, std::uintptr_t* base) {
  if (address == nullptr || capacity <= 0) return false;
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fbase == nullptr) return false;
  if (InMainProgram(address)) {
    ExecutablePath(path, capacity);
  } else if (info.dli_fname != nullptr && info.dli_fname[0] != '\0') {
    CopyPath(info.dli_fname, path, capacity);
  } else {
    return false;
  }
  *base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
  return true;
}

void ExecutablePath(char* path, int32_t capacity) {
  if (capacity <= 0) return;
  // readlink() neither terminates nor reports a cut; a path longer than the room is cut.
  ssize_t n = readlink("/proc/self/exe", path, static_cast<std::size_t>(capacity) - 1);
  path[n > 0 ? n : 0] = '\0';
}

char PathSeparator() { return '/'; }

}  // namespace curves::platform
