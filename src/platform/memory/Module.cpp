// The WebAssembly build has one image, the module, named "curves"; a code address is an
// offset into the module's bytes, so the module starts at 0. An address the runtime could not
// place in the module's code (it marks those with the top bit) lies in no image.

#include "platform/Module.h"

#include <cstring>

namespace curves::platform {

namespace {

constexpr char ModuleName[] = "curves";
constexpr std::uintptr_t OutsideCode = std::uintptr_t{1} << 31;

void CopyName(char* path, int32_t capacity) {
  if (capacity <= 0) return;
  std::size_t n = sizeof ModuleName - 1;
  if (n > static_cast<std::size_t>(capacity) - 1) n = static_cast<std::size_t>(capacity) - 1;
  std::memcpy(path, ModuleName, n);
  path[n] = '\0';
}

}  // namespace

bool FindModule(const void* address, char* path, int32_t capacity, std::uintptr_t* base) {
  std::uintptr_t value = reinterpret_cast<std::uintptr_t>(address);
  if (value == 0 || (value & OutsideCode) != 0 || capacity <= 0) return false;
  CopyName(path, capacity);
  *base = 0;
  return true;
}

void ExecutablePath(char* path, int32_t capacity) { CopyName(path, capacity); }

char PathSeparator() { return '/'; }

}  // namespace curves::platform
