// The file calls on the Windows file interface. Files are opened with read sharing only
// (others may read an open file, never write it), and the system's own error numbers are the
// results unchanged (2 file not found, 3 path not found, 5 access denied, 32 sharing
// violation, 109 broken pipe, 112 disk full). The sharing rule is taken with the handle, in
// the one call that opens the file: a file another process writes is never opened, let alone
// emptied, and no other writer can come between the opening and the emptying.

#include <cstdint>

#include "platform/DataDirectory.h"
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

HANDLE Open(const char* path, DWORD access, DWORD sharing, DWORD disposition) {
  return ::CreateFileA(path, access, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// One file, however it is reached: its volume and its index on that volume.
bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Whether the open file `file` is one of the run's input files under another name. An input
// is looked at with no access at all, which no sharing rule of another process refuses.
bool IsInputFile(const BY_HANDLE_FILE_INFORMATION& file) {
  for (const char* input : InputFilePaths) {
    HANDLE opened =
        Open(input, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
    if (opened == INVALID_HANDLE_VALUE) continue;
    BY_HANDLE_FILE_INFORMATION information{};
    bool same =
        ::GetFileInformationByHandle(opened, &information) != FALSE && SameFile(information, file);
    ::CloseHandle(opened);
    if (same) return true;
  }
  return false;
}

// An existing disk file, open for writing with its sharing rule taken: refused if it is an
// input, or one that a creation anew would refuse (hidden or system), else emptied.
int32_t EmptyExisting(HANDLE opened) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileInformationByHandle(opened, &information) == FALSE) return LastError();
  if (IsInputFile(information)) return ERROR_ACCESS_DENIED;
  if ((information.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) {
    return ERROR_ACCESS_DENIED;
  }
  // The handle stands at the start, so the end is set there.
  return ::SetEndOfFile(opened) != FALSE ? 0 : LastError();
}

// Nothing to prepare: a closed standard handle is never handed out again to a file.
int32_t NativePrepareProcess() { return 0; }

int32_t NativeOpenToRead(const char* path, Handle* handle) {
  HANDLE opened = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  *handle = FromNative(opened);
  return opened == INVALID_HANDLE_VALUE ? LastError() : 0;
}

// Opened as it stands (OPEN_ALWAYS creates a missing file, empties none) and emptied only
// after the check that it is no input: the creation anew would have emptied it first.
int32_t NativeCreateToWrite(const char* path, Handle* handle) {
  *handle = NoHandle;
  HANDLE opened = Open(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
  if (opened == INVALID_HANDLE_VALUE) return LastError();
  // A new file is empty already, and devices have no length.
  if (::GetLastError() == ERROR_ALREADY_EXISTS && ::GetFileType(opened) == FILE_TYPE_DISK) {
    if (int32_t code = EmptyExisting(opened); code != 0) {
      ::CloseHandle(opened);
      return code;
    }
  }
  *handle = FromNative(opened);
  return 0;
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
