#pragma once
// The operating-system seam of the text files: the few file calls they make, shaped after the
// calls and flags the program was designed on (open with an access, a sharing mode and a
// disposition; read up to n bytes; write n bytes; close; ask the kind of a handle; the standard
// output handle; the last error number). The calls are a table so that a test double can
// stand in for the native layer.

#include <cstdint>

namespace curves::platform {

using Handle = std::intptr_t;
inline constexpr Handle InvalidHandle = -1;

enum class Access { GenericRead, GenericWrite };
// Others may read the file while it is open, not write it.
enum class Share { Read };
enum class Disposition { OpenExisting, CreateAlways };
// Char: a terminal or other character device (each line is handed over at its end).
enum class FileType { Unknown, Char, Disk, Pipe };

// Error numbers of the message table and of the read side; a layer maps its own failures onto
// these where the meaning is the same.
inline constexpr int32_t ErrorFileNotFound = 2;
inline constexpr int32_t ErrorPathNotFound = 3;
inline constexpr int32_t ErrorTooManyOpenFiles = 4;
inline constexpr int32_t ErrorAccessDenied = 5;
inline constexpr int32_t ErrorSharingViolation = 32;
inline constexpr int32_t ErrorBrokenPipe = 109;  // a read that meets it is the end of the file
inline constexpr int32_t ErrorDiskFull = 112;

struct FileCalls {
  // InvalidHandle on failure. CreateAlways gives a file of length 0 (new, or emptied).
  Handle (*CreateFileA)(const char* path, Access access, Share share, Disposition disposition);
  // Reads up to `size` bytes; *got = 0 with success is the end of the file.
  bool (*ReadFile)(Handle handle, unsigned char* buffer, int32_t size, int32_t* got);
  // Writes all `count` bytes after those written before, as one call.
  bool (*WriteFile)(Handle handle, const unsigned char* bytes, int32_t count);
  bool (*CloseHandle)(Handle handle);
  // Unknown for a handle of unknown kind or on failure.
  FileType (*GetFileType)(Handle handle);
  // The process's standard output; InvalidHandle on failure.
  Handle (*GetStdHandle)();
  // The error number of the last failed call of this table.
  int32_t (*GetLastError)();
};

// The native layer of this build.
const FileCalls& NativeFileCalls();

}  // namespace curves::platform
