// Images are found by walking the loaded images' segment lists (dl_iterate_phdr), which a
// statically linked executable answers as well as a dynamically linked one; dladdr knows the
// images only where the dynamic loader mapped them. For the executable itself no reliable path
// is known in the process (the loader would give the command's argv[0], which may be relative,
// a bare name or anything the caller chose), so its path is read from /proc/self/exe instead.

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

struct ImageQuery {
  std::uintptr_t address = 0;
  char* path = nullptr;  // receives the image's path
  int32_t capacity = 0;
  bool visitedFirst = false;  // the walk visits the executable first
  bool named = false;         // the address lies in an image with a path
  std::uintptr_t start = 0;
};

// Where the image begins: where its first loaded segment maps the file's first byte, which is
// the address that an offset into the image file is counted from.
std::uintptr_t ImageStart(const dl_phdr_info& info) {
  for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info.dlpi_phdr[i];
    if (segment.p_type == PT_LOAD) return info.dlpi_addr + segment.p_vaddr - segment.p_offset;
  }
  return info.dlpi_addr;
}

// Nonzero stops the walk: at the image whose loaded segments hold the address.
int CheckImage(dl_phdr_info* info, std::size_t, void* data) {
  auto* query = static_cast<ImageQuery*>(data);
  const bool first = !query->visitedFirst;
  query->visitedFirst = true;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    if (query->address >= start && query->address - start < segment.p_memsz) {
      query->start = ImageStart(*info);
      // Copied while the walk holds the loader's lock, which keeps the name alive.
      if (first) {
        ExecutablePath(query->path, query->capacity);
        query->named = true;
      } else if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
        CopyPath(info->dlpi_name, query->path, query->capacity);
        query->named = true;
      }
      return 1;
    }
  }
  return 0;
}

}  // namespace

bool FindModule(const void* address, char* path, int32_t capacity, std::uintptr_t* base) {
  if (address == nullptr || capacity <= 0) return false;
  ImageQuery query;
  query.address = reinterpret_cast<std::uintptr_t>(address);
  query.path = path;
  query.capacity = capacity;
  dl_iterate_phdr(CheckImage, &query);
  if (!query.named) return false;
  *base = query.start;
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
