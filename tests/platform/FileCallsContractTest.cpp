// What the text files rely on from the native file layer, the same on every system: the error
// numbers of the message table, the sharing rule (others may read an open file, never write
// it), creation that empties, reading in order to a lasting end, and the kinds of handle.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempDirectory.h"
#include "platform/FileCalls.h"

namespace curves::platform {
namespace {

using testing::CreateToWrite;
using testing::Native;
using testing::OpenToRead;
using testing::ReadBytes;
using testing::ReadToEnd;
using testing::TempDirectory;
using testing::Write;
using testing::WriteBytes;

// Situations that fail for root as well, so they hold where the tests run with all rights.
TEST(FileCalls, FailuresGiveTheNumbersOfTheMessageTable) {
  TempDirectory dir;
  std::filesystem::create_directory(dir / "sub");
  const std::string missingDir = (std::filesystem::path(dir / "nodir") / "missing").string();
  struct Case {
    std::string path;
    bool create;
    int32_t expected;
  };
  const Case cases[] = {
      {dir / "missing", false, ErrorFileNotFound},
      {missingDir, false, ErrorPathNotFound},
      {missingDir, true, ErrorPathNotFound},
      {dir / "sub", true, ErrorAccessDenied},   // a directory where a file should be created
      {dir / "sub", false, ErrorAccessDenied},  // and where one should be read
  };
  for (const Case& c : cases) {
    testing::Opened opened = c.create ? CreateToWrite(c.path) : OpenToRead(c.path);
    EXPECT_EQ(opened.code, c.expected) << c.path << (c.create ? " create" : " read");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing")) << "opening to read created a file";
}

// The process's own second handle stands for another process: the rule holds for every handle
// alike, and a file in use keeps its content.
TEST(FileCalls, OthersMayReadAnOpenFileButNeverWriteIt) {
  TempDirectory dir;
  const std::string path = dir / "file.txt";
  WriteBytes(path, "kept content");

  testing::Opened reader = OpenToRead(path);
  ASSERT_EQ(reader.code, 0);
  testing::Opened second = OpenToRead(path);
  EXPECT_EQ(second.code, 0) << "two readers may share a file";
  EXPECT_EQ(CreateToWrite(path).code, ErrorFileInUse) << "a file being read was created anew";
  EXPECT_EQ(Native().Close(second.handle), 0);
  EXPECT_EQ(Native().Close(reader.handle), 0);
  EXPECT_EQ(ReadBytes(path), "kept content") << "a file in use was emptied";

  testing::Opened writer = CreateToWrite(path);
  ASSERT_EQ(writer.code, 0);
  EXPECT_EQ(OpenToRead(path).code, ErrorFileInUse) << "a file being written was opened to read";
  EXPECT_EQ(CreateToWrite(path).code, ErrorFileInUse);
  EXPECT_EQ(Native().Close(writer.handle), 0);
}

TEST(FileCalls, CreationEmptiesAndWritesFollowEachOther) {
  TempDirectory dir;
  const std::string path = dir / "result.txt";
  WriteBytes(path, "an older and longer content");
  testing::Opened created = CreateToWrite(path);
  ASSERT_EQ(created.code, 0);
  EXPECT_EQ(std::filesystem::file_size(path), 0u) << "emptied at creation, before any write";
  EXPECT_EQ(Native().KindOf(created.handle), FileKind::Disk);
  EXPECT_EQ(Write(created.handle, "new "), 0);
  EXPECT_EQ(Write(created.handle, "text\r\n"), 0);
  EXPECT_EQ(Write(created.handle, ""), 0);
  EXPECT_EQ(Native().Close(created.handle), 0);
  EXPECT_EQ(ReadBytes(path), "new text\r\n");

  testing::Opened fresh = CreateToWrite(dir / "new.txt");
  ASSERT_EQ(fresh.code, 0) << "a file that does not exist yet is created";
  EXPECT_EQ(Native().Close(fresh.handle), 0);
  EXPECT_EQ(ReadBytes(dir / "new.txt"), "");
}

// Every byte comes as it is in the file: no line-end conversion, and a byte 26 is no end.
TEST(FileCalls, ReadDeliversTheBytesAsTheyAreThenZeroAtTheEnd) {
  TempDirectory dir;
  std::string content;
  for (int i = 0; i < 300; ++i) content += static_cast<char>(i * 7 + 1);
  const char ends[] = "\r\n\n\r\x1A\0 tail";
  content.append(ends, sizeof ends - 1);
  WriteBytes(dir / "in.bin", content);
  for (int32_t request : {1, 7, 128, 1000}) {
    testing::Opened opened = OpenToRead(dir / "in.bin");
    ASSERT_EQ(opened.code, 0);
    EXPECT_TRUE(ReadToEnd(opened.handle, request) == content) << "request " << request;
    unsigned char buffer[8];
    int32_t n = -1;
    EXPECT_EQ(Native().Read(opened.handle, buffer, sizeof buffer, &n), 0);
    EXPECT_EQ(n, 0) << "the end stays the end";
    EXPECT_EQ(Native().Close(opened.handle), 0);
  }
}

TEST(FileCalls, StandardOutputIsOfAKnownKind) {
  Handle out = NoHandle;
  ASSERT_EQ(Native().StandardOutput(&out), 0);
  EXPECT_NE(Native().KindOf(out), FileKind::Unknown);
}

}  // namespace
}  // namespace curves::platform
