// The text files' calls on the Windows file interface: the flags they are made with show in
// what the system allows (others may read an open file, never write it; an open for reading
// creates nothing; a creation empties), and a failure's number is the system's own.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TempDirectory.h"
#include "platform/FileCalls.h"

namespace curves::platform {
namespace {

// The system's numbers for situations that the message table does not name.
constexpr int32_t ErrorInvalidHandle = 6;

using testing::CreateToWrite;
using testing::Native;
using testing::OpenToRead;
using testing::ReadBytes;
using testing::Write;
using testing::WriteBytes;
using testing::TempDirectory;

TEST(Win32CreateFile, FailuresGiveTheSystemsNumbers) {
  TempDirectory dir;
  std::filesystem::create_directory(dir / "sub");
  struct OpenCase {
    std::string path;
    bool create;
    int32_t expected;
  };
  const OpenCase cases[] = {
      {dir / "missing", false, ErrorFileNotFound},
      {dir / "nodir\\missing", false, ErrorPathNotFound},
      {dir / "nodir\\missing", true, ErrorPathNotFound},
      {dir / "sub", true, ErrorAccessDenied},   // a directory where a file should be created
      {dir / "sub", false, ErrorAccessDenied},  // and where one should be read
  };
  for (const OpenCase& c : cases) {
    EXPECT_EQ(c.create ? CreateToWrite(c.path) : OpenToRead(c.path), InvalidHandle) << c.path;
    EXPECT_EQ(Native().GetLastError(), c.expected) << c.path << (c.create ? " create" : " read");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing")) << "opening to read created a file";
}

// This process's own second handle stands for another process: the system applies the sharing
// rule to every handle alike.
TEST(Win32CreateFile, OthersMayReadAnOpenFileButNeverWriteIt) {
  TempDirectory dir;
  const std::string path = dir / "file.txt";
  WriteBytes(path, "kept content");

  Handle reader = OpenToRead(path);
  ASSERT_NE(reader, InvalidHandle);
  Handle second = OpenToRead(path);
  EXPECT_NE(second, InvalidHandle) << "two readers may share a file";
  EXPECT_EQ(CreateToWrite(path), InvalidHandle) << "a file being read was created anew";
  EXPECT_EQ(Native().GetLastError(), ErrorSharingViolation);
  EXPECT_TRUE(Native().CloseHandle(second));
  EXPECT_TRUE(Native().CloseHandle(reader));
  EXPECT_EQ(ReadBytes(path), "kept content") << "a file in use was emptied";

  Handle writer = CreateToWrite(path);
  ASSERT_NE(writer, InvalidHandle);
  EXPECT_EQ(OpenToRead(path), InvalidHandle) << "a file being written was opened to read";
  EXPECT_EQ(Native().GetLastError(), ErrorSharingViolation);
  EXPECT_EQ(CreateToWrite(path), InvalidHandle);
  EXPECT_EQ(Native().GetLastError(), ErrorSharingViolation);
  // A reader that lets others write too is let in: the writer shares reading.
  std::ifstream other(path, std::ios::binary);
  EXPECT_TRUE(other.is_open()) << "the result file was not left readable to others";
  other.close();
  EXPECT_TRUE(Native().CloseHandle(writer));
}

TEST(Win32CreateFile, CreateAlwaysEmptiesAndWritesFollowEachOther) {
  TempDirectory dir;
  const std::string path = dir / "result.txt";
  WriteBytes(path, "an older and longer content");
  Handle handle = CreateToWrite(path);
  ASSERT_NE(handle, InvalidHandle);
  EXPECT_EQ(std::filesystem::file_size(path), 0u) << "emptied at creation, before any write";
  EXPECT_EQ(Native().GetFileType(handle), FileType::Disk);
  EXPECT_TRUE(Write(handle, "new "));
  EXPECT_TRUE(Write(handle, "text\r\n"));
  EXPECT_TRUE(Write(handle, ""));
  EXPECT_TRUE(Native().CloseHandle(handle));
  EXPECT_EQ(ReadBytes(path), "new text\r\n");

  handle = CreateToWrite(dir / "new.txt");
  ASSERT_NE(handle, InvalidHandle) << "a file that does not exist yet is created";
  EXPECT_TRUE(Native().CloseHandle(handle));
  EXPECT_EQ(ReadBytes(dir / "new.txt"), "");
}

// Every byte comes as it is in the file: no line-end conversion, and a byte 26 is no end.
TEST(Win32ReadFile, DeliversTheBytesAsTheyAreThenZeroAtTheEnd) {
  TempDirectory dir;
  std::string content;
  for (int i = 0; i < 300; ++i) content += static_cast<char>(i * 7 + 1);
  const char ends[] = "\r\n\n\r\x1A\0 tail";
  content.append(ends, sizeof ends - 1);
  WriteBytes(dir / "in.bin", content);
  for (int32_t request : {1, 128, 1000}) {
    Handle handle = OpenToRead(dir / "in.bin");
    ASSERT_NE(handle, InvalidHandle);
    std::string got;
    unsigned char buffer[1000];
    int32_t n = -1;
    for (int calls = 0; calls < 2000; ++calls) {
      ASSERT_TRUE(Native().ReadFile(handle, buffer, request, &n));
      ASSERT_GE(n, 0);
      ASSERT_LE(n, request);
      if (n == 0) break;
      got.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    }
    EXPECT_TRUE(got == content) << "request " << request;
    EXPECT_TRUE(Native().ReadFile(handle, buffer, request, &n));
    EXPECT_EQ(n, 0) << "the end stays the end";
    EXPECT_TRUE(Native().CloseHandle(handle));
  }
}

TEST(Win32Calls, HandlesOpenTheOtherWayOrNotAtAllFail) {
  TempDirectory dir;
  WriteBytes(dir / "file", "abc");
  unsigned char buffer[8];
  int32_t got = 99;

  Handle reader = OpenToRead(dir / "file");
  ASSERT_NE(reader, InvalidHandle);
  EXPECT_FALSE(Write(reader, "x"));
  EXPECT_EQ(Native().GetLastError(), ErrorAccessDenied);
  Handle writer = CreateToWrite(dir / "other");
  ASSERT_NE(writer, InvalidHandle);
  EXPECT_FALSE(Native().ReadFile(writer, buffer, sizeof buffer, &got));
  EXPECT_EQ(Native().GetLastError(), ErrorAccessDenied);
  EXPECT_TRUE(Native().CloseHandle(writer));

  // Once closed, the same handle is no handle at all.
  EXPECT_TRUE(Native().CloseHandle(reader));
  got = 99;
  EXPECT_FALSE(Native().ReadFile(reader, buffer, sizeof buffer, &got));
  EXPECT_EQ(got, 0);
  EXPECT_EQ(Native().GetLastError(), ErrorInvalidHandle);
  EXPECT_FALSE(Write(reader, "x"));
  EXPECT_EQ(Native().GetLastError(), ErrorInvalidHandle);
  EXPECT_FALSE(Native().CloseHandle(reader));
  EXPECT_EQ(Native().GetLastError(), ErrorInvalidHandle);
}

TEST(Win32GetFileType, KindsOfHandle) {
  TempDirectory dir;
  WriteBytes(dir / "file", "x");
  Handle file = OpenToRead(dir / "file");
  Handle null = CreateToWrite("NUL");
  ASSERT_NE(file, InvalidHandle);
  ASSERT_NE(null, InvalidHandle);
  EXPECT_EQ(Native().GetFileType(file), FileType::Disk);
  EXPECT_EQ(Native().GetFileType(null), FileType::Char);
  EXPECT_EQ(Native().GetFileType(0), FileType::Unknown);
  EXPECT_TRUE(Native().CloseHandle(file));
  EXPECT_TRUE(Native().CloseHandle(null));

  // Standard output is whatever the test was started with, but always of a known kind.
  Handle out = Native().GetStdHandle();
  ASSERT_NE(out, InvalidHandle);
  EXPECT_NE(Native().GetFileType(out), FileType::Unknown);
}

}  // namespace
}  // namespace curves::platform

#endif  // _WIN32
