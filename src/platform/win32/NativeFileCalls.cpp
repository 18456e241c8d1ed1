// The text files' calls on the Windows file interface. Each call is made once, with the flags
// the program was designed on, and a failure is left for GetLastError: the system's own error
// numbers become the I/O codes unchanged (2 file not found, 3 path not found, 5 access denied,
// 32 sharing violation, 109 broken pipe, 112 disk full).

#include <cstdint>

#include "platform/FileCalls.h"
#include "platform/win32/WindowsApi.h"

namespace curves::platform {

namespace {

// INVALID_HANDLE_VALUE is the pointer-sized -1, so it converts to InvalidHandle and back.
HANDLE ToNative(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle FromNative(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

DWORD NativeAccess(Access access) {
  return access == Access::GenericWrite ? GENERIC_WRITE : GENERIC_READ;
}

// Others may read the file while it is open, never write it.
DWORD NativeShare(Share) { return FILE_SHARE_READ; }

DWORD NativeDisposition(Disposition disposition) {
  return disposition == Disposition::CreateAlways ? CREATE_ALWAYS : OPEN_EXISTING;
}

Handle NativeCreateFile(const char* path, Access access, Share share, Disposition disposition) {
  return FromNative(::CreateFileA(path, NativeAccess(access), NativeShare(share), nullptr,
                                  NativeDisposition(disposition), FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
}

bool NativeReadFile(Handle handle, unsigned char* buffer, int32_t size, int32_t* got) {
  DWORD read = 0;
  BOOL ok = ::ReadFile(ToNative(handle), buffer, static_cast<DWORD>(size), &read, nullptr);
  *got = static_cast<int32_t>(read);
  return ok != FALSE;
}

// The count the system reports as written is not looked at: only a failure is acted on.
bool NativeWriteFile(Handle handle, const unsigned char* bytes, int32_t count) {
  DWORD written = 0;
  return ::WriteFile(ToNative(handle), bytes, static_cast<DWORD>(count), &written, nullptr) !=
         FALSE;
}

bool NativeCloseHandle(Handle handle) { return ::CloseHandle(ToNative(handle)) != FALSE; }

// A remote file counts as a disk file: only a character device hands each line over at its end.
FileType NativeGetFileType(Handle handle) {
  switch (::GetFileType(ToNative(handle))) {
    case FILE_TYPE_CHAR:
      return FileType::Char;
    case FILE_TYPE_DISK:
    case FILE_TYPE_REMOTE:
      return FileType::Disk;
    case FILE_TYPE_PIPE:
      return FileType::Pipe;
    default:
      return FileType::Unknown;
  }
}

Handle NativeGetStdHandle() { return FromNative(::GetStdHandle(STD_OUTPUT_HANDLE)); }

int32_t NativeGetLastError() { return static_cast<int32_t>(::GetLastError()); }

constexpr FileCalls WindowsFileCalls = {
    .CreateFileA = NativeCreateFile,
    .ReadFile = NativeReadFile,
    .WriteFile = NativeWriteFile,
    .CloseHandle = NativeCloseHandle,
    .GetFileType = NativeGetFileType,
    .GetStdHandle = NativeGetStdHandle,
    .GetLastError = NativeGetLastError,
};

}  // namespace

const FileCalls& NativeFileCalls() { return WindowsFileCalls; }

}  // namespace curves::platform
