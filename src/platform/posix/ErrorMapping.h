#pragma once
// The error numbers of the file calls, from the system's errno values. The message table and
// the text files speak these numbers: 2 file not found, 3 path not found, 4 too many open
// files, 5 access denied, 32 file in use, 109 broken pipe, 112 disk full. An errno that means
// one of these becomes that number, any other one a number of this layer's own.

#include <cstdint>

namespace curves::platform::posix {

// Where the failure came from: the same errno means different things at different calls.
enum class FailedCall {
  Open,  // opening or creating a path; ENOENT is told apart by looking at the path
  Lock,  // taking the advisory lock of an open; EWOULDBLOCK is another holder's lock
  Other, // read, write, close, fstat and the rest
};

// Numbers of our own are this offset plus the errno. Bit 29 keeps them clear of every number
// the message table or the text files use (all below 2^16), and errno values (below 4096) of
// each other.
inline constexpr int32_t OwnErrorOffset = 0x20000000;

// A write that took no byte of what it was offered, where the system gives no errno: the
// offset alone, since no errno is 0. The message is "I/O error 536870912".
inline constexpr int32_t ErrorWriteTookNothing = OwnErrorOffset;

// The error number for errno `error` after `call` failed.
//   ENOENT (Open)                     2 when the directory part of `path` is a directory,
//                                     else 3: "dir/missing" gives 2, "nodir/missing" 3
//   ENOTDIR                           3 ("file/x" where file is a regular file)
//   EMFILE, ENFILE                    4
//   EACCES, EPERM, EROFS, EISDIR      5
//   EWOULDBLOCK, EAGAIN (Lock)        32
//   ENOSPC, EDQUOT                    112
//   anything else                     OwnErrorOffset + error, for example EIO -> 0x20000005
//                                     EPIPE (a pipe whose reader has gone) -> 0x20000020 and
//                                     EFBIG (the file size limit) -> 0x2000001B; never 109,
//                                     which a read takes for the end of the file
// `path` is looked at only for ENOENT at Open, with one stat() of its directory part (the
// working directory when it has no '/'); it may be nullptr otherwise, and ENOENT without a
// path gives 2. The result is never 0.
int32_t MapErrno(int error, FailedCall call, const char* path);

}  // namespace curves::platform::posix
