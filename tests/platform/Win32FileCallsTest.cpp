// The Windows layer's own ground, beyond what every layer keeps: a file being written stays
// readable to readers that share writing, handles opened one way fail the other way, and a
// closed handle is no handle.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "TempDirectory.h"
#include "platform/FileCalls.h"
#include "platform/win32/WindowsApi.h"

namespace curves::platform {
namespace {

// The system's number for a handle that is not open.
constexpr int32_t ErrorInvalidHandle = 6;

using testing::CreateToWrite;
using testing::Native;
using testing::OpenToRead;
using testing::TempDirectory;
using testing::Write;
using testing::WriteBytes;

TEST(Win32FileCalls, AFileBeingWrittenStaysReadableToOthers) {
  TempDirectory dir;
  const std::string path = dir / "file.txt";
  testing::Opened writer = CreateToWrite(path);
  ASSERT_EQ(writer.code, 0);
  // A reader that lets others write too is let in: the writer shares reading.
  std::ifstream other(path, std::ios::binary);
  EXPECT_TRUE(other.is_open()) << "the result file was not left readable to others";
  other.close();
  EXPECT_EQ(Native().Close(writer.handle), 0);
}

// A file is opened as it stands and emptied after it has been looked at; a hidden or system
// file is refused as a creation anew refuses it, and keeps its content.
TEST(Win32FileCalls, HiddenOrSystemFileIsRefusedAndKept) {
  TempDirectory dir;
  for (DWORD attribute : {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_SYSTEM}}) {
    const std::string path = dir / ("marked" + std::to_string(attribute));
    WriteBytes(path, "kept");
    ASSERT_NE(::SetFileAttributesA(path.c_str(), attribute), FALSE);
    if ((::GetFileAttributesA(path.c_str()) & attribute) == 0) {
      GTEST_SKIP() << "the file system keeps no such attribute here";
    }
    EXPECT_EQ(CreateToWrite(path).code, ErrorAccessDenied) << attribute;
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(testing::ReadBytes(path), "kept") << attribute;
  }
}

TEST(Win32FileCalls, HandlesOpenTheOtherWayOrNotAtAllFail) {
  TempDirectory dir;
  WriteBytes(dir / "file", "abc");
  unsigned char buffer[8];
  int32_t got = 99;

  testing::Opened reader = OpenToRead(dir / "file");
  ASSERT_EQ(reader.code, 0);
  EXPECT_EQ(Write(reader.handle, "x"), ErrorAccessDenied);
  testing::Opened writer = CreateToWrite(dir / "other");
  ASSERT_EQ(writer.code, 0);
  EXPECT_EQ(Native().Read(writer.handle, buffer, sizeof buffer, &got), ErrorAccessDenied);
  EXPECT_EQ(Native().Close(writer.handle), 0);

  // Once closed, the same handle is no handle at all.
  EXPECT_EQ(Native().Close(reader.handle), 0);
  got = 99;
  EXPECT_EQ(Native().Read(reader.handle, buffer, sizeof buffer, &got), ErrorInvalidHandle);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(Write(reader.handle, "x"), ErrorInvalidHandle);
  EXPECT_EQ(Native().Close(reader.handle), ErrorInvalidHandle);
}

TEST(Win32FileCalls, KindsOfHandle) {
  TempDirectory dir;
  WriteBytes(dir / "file", "x");
  testing::Opened file = OpenToRead(dir / "file");
  testing::Opened null = CreateToWrite("NUL");
  ASSERT_EQ(file.code, 0);
  ASSERT_EQ(null.code, 0);
  EXPECT_EQ(Native().KindOf(file.handle), FileKind::Disk);
  EXPECT_EQ(Native().KindOf(null.handle), FileKind::Character);
  EXPECT_EQ(Native().KindOf(0), FileKind::Unknown);
  EXPECT_EQ(Native().Close(file.handle), 0);
  EXPECT_EQ(Native().Close(null.handle), 0);
}

}  // namespace
}  // namespace curves::platform
