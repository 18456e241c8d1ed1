/*
 * Checks, on systems other than Windows, how MapErrno turns an errno value, the kind of call that
 * failed and a path into the program's own error codes. Three tests pass a null path and compare
 * the result with a table or a sweep of numbers. The last one builds a small directory tree and
 * passes real paths, because the code for ENOENT from an open depends on what exists on disk.
 */
#ifndef _WIN32

#include "platform/posix/ErrorMapping.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/FileCalls.h"
#include "TempDirectory.h"

namespace curves::platform::posix {
namespace {

struct MappingCase {
  int error;
  FailedCall call;
  int32_t expected;
};

// EWOULDBLOCK and EAGAIN may be one number or two, depending on the system, so both are listed.
// ENOENT from a call other than an open stays "file not found", with no path to look at.
TEST(MapErrno, MeaningsSharedWithTheMessageTable) {
  const MappingCase cases[] = {
      {ENOTDIR, FailedCall::Open, ErrorPathNotFound},
      {ENOTDIR, FailedCall::Other, ErrorPathNotFound},
      {EMFILE, FailedCall::Open, ErrorTooManyOpenFiles},
      {ENFILE, FailedCall::Open, ErrorTooManyOpenFiles},
      {EACCES, FailedCall::Open, ErrorAccessDenied},
      {EPERM, FailedCall::Other, ErrorAccessDenied},
      {EROFS, FailedCall::Open, ErrorAccessDenied},
      {EISDIR, FailedCall::Open, ErrorAccessDenied},
      {EWOULDBLOCK, FailedCall::Lock, ErrorFileInUse},
      {EAGAIN, FailedCall::Lock, ErrorFileInUse},
      {ENOSPC, FailedCall::Other, ErrorDiskFull},
      {EDQUOT, FailedCall::Other, ErrorDiskFull},
      {ENOENT, FailedCall::Other, ErrorFileNotFound},
  };
  for (const MappingCase& c : cases) {
    EXPECT_EQ(MapErrno(c.error, c.call, nullptr), c.expected) << std::strerror(c.error);
  }
}

TEST(MapErrno, OtherNumbersAreOursAndOffset) {
  // ENOLCK keeps its own number even from a lock call: it says that no lock could be had, not that
  // somebody else holds the file.
  const MappingCase cases[] = {
      {EIO, FailedCall::Other, OwnErrorOffset + EIO},
      {EBADF, FailedCall::Other, OwnErrorOffset + EBADF},
      {EPIPE, FailedCall::Other, OwnErrorOffset + EPIPE},
      {ENOLCK, FailedCall::Lock, OwnErrorOffset + ENOLCK},
      // Away from a lock, EAGAIN is no sign of another holder.
      {EAGAIN, FailedCall::Other, OwnErrorOffset + EAGAIN},
      {EAGAIN, FailedCall::Open, OwnErrorOffset + EAGAIN},
  };
  for (const MappingCase& c : cases) {
    EXPECT_EQ(MapErrno(c.error, c.call, nullptr), c.expected) << std::strerror(c.error);
  }
}

// No errno may land on a code with a message or a meaning of its own, nor on 0 ("no failure").
TEST(MapErrno, NoNumberCollidesWithAReservedCode) {
  const int32_t kept[] = {ErrorFileNotFound, ErrorPathNotFound, ErrorTooManyOpenFiles,
                          ErrorAccessDenied, ErrorFileInUse, ErrorDiskFull};
  // The sweep also covers numbers that no errno has. Error 0 is among them and must still give a
  // code other than 0.
  for (int error = 0; error < 4096; ++error) {
    for (FailedCall call : {FailedCall::Open, FailedCall::Lock, FailedCall::Other}) {
      int32_t code = MapErrno(error, call, nullptr);
      EXPECT_NE(code, 0) << error;
      EXPECT_FALSE(code >= 100 && code <= 106) << error;
      EXPECT_NE(code, ErrorBrokenPipe) << error;
      bool isKept = std::find(std::begin(kept), std::end(kept), code) != std::end(kept);
      if (!isKept) {
        // The exact sum keeps the errno recoverable by subtraction, and keeps two errnos outside
        // the kept codes from sharing one code.
        EXPECT_EQ(code, OwnErrorOffset + error) << error;
      }
    }
  }
}

// ENOENT from an open: a missing file (2) when its directory stands, a missing path (3) when
// it does not.
TEST(MapErrno, MissingFileVersusMissingDirectory) {
  testing::TempDirectory dir;
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0777), 0);
  testing::WriteBytes(dir / "file", "x");
  struct PathCase {
    std::string path;
    int32_t expected;
  };
  const PathCase cases[] = {
      {dir / "missing", ErrorFileNotFound},
      {dir / "sub/missing", ErrorFileNotFound},
      {dir / "nodir/missing", ErrorPathNotFound},
      {dir / "nodir/deeper/missing", ErrorPathNotFound},
      {dir / "file/missing", ErrorPathNotFound},  // the directory part is a regular file
      {"curves-no-such-file", ErrorFileNotFound},  // the working directory
      {"/curves-no-such-file", ErrorFileNotFound},  // the root
      {"/curves-no-such-dir/file", ErrorPathNotFound},
  };
  // No open takes place here: ENOENT is handed in, and the path and the tree decide alone. For
  // "file/missing" a real open would report ENOTDIR, so this row shows that the parent must be a
  // directory and not merely exist.
  for (const PathCase& c : cases) {
    EXPECT_EQ(MapErrno(ENOENT, FailedCall::Open, c.path.c_str()), c.expected) << c.path;
  }
}

}  // namespace
}  // namespace curves::platform::posix

#endif  // _WIN32
