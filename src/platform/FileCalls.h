#pragma once
// The operating-system seam of the text files, in the program's own terms. Every call returns
// 0 or an error number; there is no "last error" to ask for afterwards and no per-thread error
// state. The error numbers are those of the message table where the meaning is the same:
//   2 file not found, 3 path not found, 4 too many open files, 5 access denied,
//   32 file in use by another process, 109 broken pipe, 112 disk full;
// any other failure gives a number of the layer's own, outside the table (never 0, never one
// of 100..106). A layer translates its system's calls and errors into these. The calls are a
// table so that a test double can stand in for the native layer.

#include <cstdint>

namespace curves::platform {

using Handle = std::intptr_t;
inline constexpr Handle NoHandle = -1;

// Character: a terminal or other character device, where each line is handed over at its end.
enum class FileKind { Unknown, Character, Disk, Pipe };

inline constexpr int32_t ErrorFileNotFound = 2;
inline constexpr int32_t ErrorPathNotFound = 3;
inline constexpr int32_t ErrorTooManyOpenFiles = 4;
inline constexpr int32_t ErrorAccessDenied = 5;
inline constexpr int32_t ErrorFileInUse = 32;
inline constexpr int32_t ErrorBrokenPipe = 109;  // a read that meets it is the end of the file
inline constexpr int32_t ErrorDiskFull = 112;

struct FileCalls {
  // Once, before any file is opened: the process is made ready for the calls below (on POSIX
  // the standard descriptors are made to exist and a failed write does not end the process).
  // Not 0: a standard descriptor could not be made safe, and nothing may be written.
  int32_t (*PrepareProcess)();
  // Opens an existing file for reading; others may read it meanwhile, not write it. Creates
  // nothing.
  int32_t (*OpenToRead)(const char* path, Handle* handle);
  // Creates the file, or empties an existing one, for writing; others may read it meanwhile,
  // not write it. A file another process holds (32) is left exactly as it is, also one this
  // call created an instant before, since it is the holder's now; a file is emptied only once
  // it is this caller's, so nothing another writer put into it before stays. A file that is
  // one of the run's input files (InputFilePaths), under whatever name, is refused (5) and
  // left as it is. On any other failure an existing file keeps its content and no new one is
  // left (where a filesystem keeps no locks, a new one may stay, empty).
  int32_t (*CreateToWrite)(const char* path, Handle* handle);
  // Reads up to `size` bytes; *got = 0 with result 0 is the end of the file.
  int32_t (*Read)(Handle handle, unsigned char* buffer, int32_t size, int32_t* got);
  // Writes all `count` bytes after those written before, or fails leaving nothing of them in a
  // disk file (what a pipe or device has taken cannot be taken back). Only if the file cannot
  // be cut back either does a disk file keep the part of the bytes that the system took, with
  // later writes after it; the result is the write's failure all the same.
  int32_t (*Write)(Handle handle, const unsigned char* bytes, int32_t count);
  // Releases the handle, also when the result is a failure.
  int32_t (*Close)(Handle handle);
  // The kind of an open handle; Unknown for one of no kind that fits, or on failure.
  FileKind (*KindOf)(Handle handle);
  // The process's standard output. CloseFile never releases it.
  int32_t (*StandardOutput)(Handle* handle);
};

// The native layer of this build.
const FileCalls& NativeFileCalls();

}  // namespace curves::platform
