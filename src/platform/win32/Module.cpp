// Loaded images on Windows: the image that holds an address is found by the system's loader,
// and its module handle is its load address.

#include "platform/Module.h"

#include "platform/win32/WindowsApi.h"

namespace curves::platform {

namespace {

// The module's full path, zero-terminated and cut to capacity - 1 characters (older systems
// leave a cut path unterminated). False when the module has no file name.
bool CopyModulePath(HMODULE module, char* path, int32_t capacity) {
  if (capacity <= 0) return false;
  DWORD length = ::GetModuleFileNameA(module, path, static_cast<DWORD>(capacity));
  if (length == 0) {
    path[0] = '\0';
    return false;
  }
  if (length >= static_cast<DWORD>(capacity)) path[capacity - 1] = '\0';
  return true;
}

}  // namespace

bool FindModule(const void* address, char* path, int32_t capacity, std::uintptr_t* base) {
  // A null name would ask for the executable itself, but address 0 lies in no image.
  if (address == nullptr) return false;
  HMODULE module = nullptr;
  // The handle is only looked at, so the module's reference count stays as it is.
  if (::GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCSTR>(address), &module) == FALSE) {
    return false;
  }
  if (!CopyModulePath(module, path, capacity)) return false;
  *base = reinterpret_cast<std::uintptr_t>(module);
  return true;
}

void ExecutablePath(char* path, int32_t capacity) { CopyModulePath(nullptr, path, capacity); }

char PathSeparator() { return '\\'; }

}  // namespace curves::platform
