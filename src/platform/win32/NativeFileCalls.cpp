// The file calls on the Windows file interface. Each is one system call: files are opened with
// read sharing only (others may read an open file, never write it), created with
// CREATE_ALWAYS (new or emptied), and the system's own error numbers are the results
// unchanged (2 file not found, 3 path not found, 5 access denied, 32 sharing violation,
// 109 broken pipe, 112 disk full).

#include <cstdint>

#include "platform/FileCalls.h"
#include "platform/win32/WindowsApi.h"

namespace curves::platform {

namespace {

// A failed call that left no error number: bit 29 is the bit of numbers that no system call
// gives, so it stays apart from all of them.
constexpr int32_t ErrorWithoutNumber = 0x20000000;

int32_t LastError() {
  DWORD error = ::GetLastError();
  return error != 0 ? static_cast<int32_t>(error) : ErrorWithoutNumber;
}

// INVALID_HANDLE_VALUE is the pointer-sized -1, so it converts to NoHandle and back.
HANDLE ToNative(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle FromNative(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

int32_t Open(const char* path, DWORD access, DWORD disposition, Handle* handle) {
  HANDLE opened = ::CreateFileA(path, access, FILE_SHARE_READ, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  *handle = FromNative(opened);
  return opened == INVALID_HANDLE_VALUE ? LastError() : 0;
}

// Nothing to prepare: a closed standard handle is never handed out again to a file.
void NativePrepareProcess() {}

int32_t NativeOpenToRead(const char* path, Handle* handle) {
  return Open(path, GENERIC_READ, OPEN_EXISTING, handle);
}

int32_t NativeCreateToWrite(const char* path, Handle* handle) {
  return Open(path, GENERIC_WRITE, CREATE_ALWAYS, handle);
}

int32_t NativeRead(Handle handle, unsigned char* buffer, int32_t size, int32_t* got) {
  DWORD read = 0;
  BOOL ok = ::ReadFile(ToNative(handle), buffer, static_cast<DWORD>(size), &read, nullptr);
  *got = ok != FALSE ? static_cast<int32_t>(read) : 0;
  return ok != FALSE ? 0 : LastError();
}

// A synchronous write of a disk file takes all its bytes or fails; the count the system
// reports as written is not looked at.
int32_t NativeWrite(Handle handle, const unsigned char* bytes, int32_t count) {
  DWORD written = 0;
  BOOL ok = ::WriteFile(ToNative(handle), bytes, static_cast<DWORD>(count), &written, nullptr);
  return ok != FALSE ? 0 : LastError();
}

int32_t NativeClose(Handle handle) {
  return ::CloseHandle(ToNative(handle)) != FALSE ? 0 : LastError();
}

// A remote file counts as a disk file: only a character device hands each line over at its end.
FileKind NativeKindOf(Handle handle) {
  switch (::GetFileType(ToNative(handle))) {
    case FILE_TYPE_CHAR:
      return FileKind::Character;
    case FILE_TYPE_DISK:
    case FILE_TYPE_REMOTE:
      return FileKind::Disk;
    case FILE_TYPE_PIPE:
      return FileKind::Pipe;
    default:
      return FileKind::Unknown;
  }
}

int32_t NativeStandardOutput(Handle* handle) {
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  *handle = FromNative(output);
  return output == INVALID_HANDLE_VALUE ? LastError() : 0;
}

constexpr FileCalls WindowsFileCalls = {
    .PrepareProcess = NativePrepareProcess,
    .OpenToRead = NativeOpenToRead,
    .CreateToWrite = NativeCreateToWrite,
    .Read = NativeRead,
    .Write = NativeWrite,
    .Close = NativeClose,
    .KindOf = NativeKindOf,
    .StandardOutput = NativeStandardOutput,
};

}  // namespace

const FileCalls& NativeFileCalls() { return WindowsFileCalls; }

}  // namespace curves::platform
