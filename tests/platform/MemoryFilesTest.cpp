// The directory in memory of the web and Python modules: each caller's own, the sharing and
// capacity rules of its files, and a disk that fills at its exact limit.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/memory/MemoryFiles.h"

namespace curves::platform::memory {
namespace {

// These calls take no directory argument. They act on the one last given to UseDirectory, so a
// test must choose its directory before it opens, puts or looks at files.
const FileCalls& Calls() { return MemoryFileCalls(); }

class MemoryFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseDirectory(directory_.get());
    ResetFiles(true);
  }

  // Reads until a call delivers 0 bytes; got starts at 1 only to enter the loop. With chunk 2,
  // "first" arrives as 2, 2 and 1 bytes, then 0. The chunk must lie between 1 and the 64 bytes of
  // the buffer: a larger one would let Read write past it.
  std::string ReadAll(const char* path, int32_t chunk) {
    Handle handle = NoHandle;
    EXPECT_EQ(Calls().OpenToRead(path, &handle), 0);
    std::string text;
    unsigned char buffer[64];
    for (int32_t got = 1; got > 0;) {
      EXPECT_EQ(Calls().Read(handle, buffer, chunk, &got), 0);
      text.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
    }
    EXPECT_EQ(Calls().Close(handle), 0);
    return text;
  }

  std::unique_ptr<Directory> directory_ = std::make_unique<Directory>();
};

const auto* Bytes(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

TEST_F(MemoryFilesTest, EachCallerHasADirectoryOfItsOwn) {
  ASSERT_TRUE(PutFile("a", Bytes("first"), 5, false, false));
  auto other = std::make_unique<Directory>();
  UseDirectory(other.get());
  ResetFiles(true);
  Handle handle = NoHandle;
  EXPECT_EQ(Calls().OpenToRead("a", &handle), ErrorFileNotFound);
  // No ResetFiles after switching back, since the point is that the first directory still holds
  // its file after the other one was reset and used.
  UseDirectory(directory_.get());
  EXPECT_EQ(ReadAll("a", 2), "first");
}

TEST_F(MemoryFilesTest, CreatedFileHoldsWhatWasWrittenAndIsClosedAfter) {
  Handle handle = NoHandle;
  ASSERT_EQ(Calls().CreateToWrite("new", &handle), 0);  // the first entry of an empty directory
  ASSERT_EQ(Calls().Write(handle, Bytes("abc"), 3), 0);
  EXPECT_TRUE(FileAt(0).open);
  ASSERT_EQ(Calls().Close(handle), 0);
  const FileView view = FileAt(0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.bytes), 3), "abc");
  EXPECT_TRUE(view.written);
  EXPECT_FALSE(view.open);
}

TEST_F(MemoryFilesTest, AFileOpenForReadingIsInUseOnlyItself) {
  ASSERT_TRUE(PutFile("input", Bytes("1 2"), 3, false, false));
  Handle reading = NoHandle;
  ASSERT_EQ(Calls().OpenToRead("input", &reading), 0);
  Handle handle = NoHandle;
  EXPECT_EQ(Calls().CreateToWrite("input", &handle), ErrorFileInUse);
  // The reading handle is still open here, so the refusal above concerns that one file and not the
  // whole directory.
  EXPECT_EQ(Calls().CreateToWrite("result", &handle), 0);
}

TEST_F(MemoryFilesTest, TheDiskFillsAtItsLimitAndOnlyTheNewestFileGrows) {
  ResetFiles(true, 10);
  Handle first = NoHandle;
  ASSERT_EQ(Calls().CreateToWrite("first", &first), 0);
  EXPECT_EQ(Calls().Write(first, Bytes("123456"), 6), 0);
  Handle second = NoHandle;
  ASSERT_EQ(Calls().CreateToWrite("second", &second), 0);
  EXPECT_EQ(Calls().Write(second, Bytes("78"), 2), 0);
  // 6 + 2 of the 10 bytes are taken, so one more would fit: the refusal comes from the file's
  // place, not from lack of room.
  EXPECT_EQ(Calls().Write(first, Bytes("x"), 1), ErrorDiskFull);  // no longer at the top
  EXPECT_EQ(Calls().Write(second, Bytes("90"), 2), 0);            // exactly full
  EXPECT_EQ(Calls().Write(second, Bytes("!"), 1), ErrorDiskFull);
  // The refused writes added nothing: 6 + 4 is exactly the limit of 10.
  EXPECT_EQ(FileAt(0).size, 6);
  EXPECT_EQ(FileAt(1).size, 4);
}

TEST_F(MemoryFilesTest, CapacitiesOfPathsFilesAndHandles) {
  const std::string longest(PathCapacity, 'p');
  EXPECT_TRUE(PutFile(longest.c_str(), Bytes(""), 0, false, false));
  EXPECT_FALSE(PutFile((longest + "p").c_str(), Bytes(""), 0, false, false));
  // Starts at 1 because the longest path already holds one entry; FileCapacity - 1 more fill the
  // directory.
  for (int32_t i = 1; i < FileCapacity; ++i) {
    ASSERT_TRUE(PutFile(std::to_string(i).c_str(), Bytes("z"), 1, false, false));
  }
  EXPECT_FALSE(PutFile("one too many", Bytes(""), 0, false, false));
  Handle handle = NoHandle;
  // The handles stay open on purpose, to use up every slot. The names come from the loop above, so
  // HandleCapacity must be below FileCapacity.
  for (int32_t i = 1; i <= HandleCapacity; ++i) {
    ASSERT_EQ(Calls().OpenToRead(std::to_string(i).c_str(), &handle), 0);
  }
  unsigned char byte = 0;
  int32_t got = 0;
  EXPECT_EQ(Calls().Read(handle, &byte, 1, &got), 0);  // the last handle works
  EXPECT_EQ(got, 1);
  EXPECT_EQ(Calls().OpenToRead("1", &handle), ErrorTooManyOpenFiles);
}

TEST_F(MemoryFilesTest, ACreationIsPredictedAsItWouldGo) {
  ASSERT_TRUE(PutFile("kept", Bytes("old"), 3, true, false));
  EXPECT_EQ(PredictCreation("kept"), ErrorAccessDenied);
  EXPECT_EQ(PredictCreation("other"), 0);
  // The same name that was predicted to succeed now fails, so the outcome follows from the flag
  // given to the reset.
  ResetFiles(false);
  EXPECT_EQ(PredictCreation("other"), ErrorPathNotFound);
}

}  // namespace
}  // namespace curves::platform::memory
