#include "text/TextWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "number/RealForm.h"
#include "runtime/IoCheck.h"
#include "support/FakeFiles.h"
#include "support/MismatchLog.h"
#include "text/TextReader.h"

namespace curves {
namespace {

using testing::FakeFiles;
using testing::FakeFilesScope;

constexpr char Path[] = "NORV/OUT.txt";

class TextWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LastIoCode = 0;
    file.Calls = FakeFilesScope::Calls();
    BindFileName(file, Path);
  }
  void Text(const std::string& text) {
    WriteText(file, text.data(), static_cast<int32_t>(text.size()));
  }
  // The byte counts of the write calls made so far.
  std::vector<int32_t> Writes() const {
    std::vector<int32_t> counts;
    for (const auto& w : fake.writes) counts.push_back(w.count);
    return counts;
  }

  FakeFiles fake;
  FakeFilesScope scope{fake};
  TextFile file{};
};

using Counts = std::vector<int32_t>;

TEST_F(TextWriterTest, NumbersAndSeparatorsMakeOneLineOf49Bytes) {
  CreateForWriting(file);
  WriteReal(file, 1.0);
  WriteChar(file, ',');
  WriteReal(file, -2.5);
  WriteLine(file);
  CloseFile(file);
  EXPECT_EQ(LastIoCode, 0);
  EXPECT_EQ(fake.files[Path], " 1.00000000000000E+0000,-2.50000000000000E+0000\r\n");
  EXPECT_EQ(Writes(), Counts{49});
}

TEST_F(TextWriterTest, IntegerForms) {
  CreateForWriting(file);
  for (int32_t value : {0, -1, 2147483647, -2147483647 - 1}) {
    WriteInteger(file, value);
    WriteLine(file);
  }
  CloseFile(file);
  EXPECT_EQ(fake.files[Path], "0\r\n-1\r\n2147483647\r\n-2147483648\r\n");
}

TEST_F(TextWriterTest, ShortLinesReachTheDiskInOneWriteAtClose) {
  CreateForWriting(file);
  for (const char* line : {"first", "second", "third"}) {
    Text(line);
    WriteLine(file);
  }
  EXPECT_TRUE(fake.writes.empty()) << "a disk file's line end hands nothing over";
  EXPECT_EQ(fake.files[Path], "");
  CloseFile(file);
  EXPECT_EQ(Writes(), Counts{22});
  EXPECT_EQ(fake.files[Path], "first\r\nsecond\r\nthird\r\n");
  EXPECT_EQ(file.Mode, FileMode::Closed);
  EXPECT_EQ(fake.openHandles, 0);
}

// A file created anew starts as a new one: a console before it leaves no line-by-line hand-over,
// a file read before it no place in its block.
TEST_F(TextWriterTest, CreationStartsAfreshWhateverTheFileWasBefore) {
  fake.kinds[Path] = platform::FileKind::Character;
  CreateForWriting(file);
  Text("console");
  WriteLine(file);
  CloseFile(file);
  fake.kinds.clear();
  fake.writes.clear();
  CreateForWriting(file);
  Text("first");
  WriteLine(file);
  Text("second");
  WriteLine(file);
  CloseFile(file);
  EXPECT_EQ(Writes(), Counts{15}) << "a disk file after a console hands lines over";

  fake.files["in.txt"] = "abcdef";
  BindFileName(file, "in.txt");
  OpenForReading(file);
  EXPECT_EQ(NextByte(file), 'a');
  EXPECT_EQ(NextByte(file), 'b');
  BindFileName(file, Path);
  CreateForWriting(file);
  Text("x");
  CloseFile(file);
  EXPECT_EQ(fake.files[Path], "x");
  EXPECT_EQ(LastIoCode, 0);

  // Created while still open for reading, under the same name: the reader's place is no
  // place to write at, and a read after the creation (104) walks over none of the block's
  // blanks.
  fake.files["in.txt"] = "ab      cd";
  BindFileName(file, "in.txt");
  OpenForReading(file);
  EXPECT_EQ(ReadInteger(file), 0);  // "ab"
  LastIoCode = 0;
  CreateForWriting(file);
  Text("yz");
  EXPECT_EQ(ReadInteger(file), 0);
  EXPECT_EQ(LastIoCode, 104);
  LastIoCode = 0;
  Text("!");
  CloseFile(file);
  EXPECT_EQ(fake.files["in.txt"], "yz!");
  EXPECT_EQ(LastIoCode, 0);
}

// A line ended on a file open for reading stores 103 and leaves the bytes still to read as
// they are.
TEST_F(TextWriterTest, LineEndOnAFileOpenForReadingTouchesNothing) {
  fake.files["in.txt"] = "abcdef";
  BindFileName(file, "in.txt");
  OpenForReading(file);
  EXPECT_EQ(NextByte(file), 'a');
  WriteLine(file);
  EXPECT_EQ(LastIoCode, 103);
  EXPECT_EQ(NextByte(file), 'b');
  EXPECT_EQ(NextByte(file), 'c');
}

TEST_F(TextWriterTest, EmptyFileIsClosedWithoutAWrite) {
  CreateForWriting(file);
  CloseFile(file);
  EXPECT_EQ(LastIoCode, 0);
  EXPECT_TRUE(fake.writes.empty());
  EXPECT_EQ(fake.files.count(Path), 1u);
}

TEST_F(TextWriterTest, TextThatFillsTheBufferGoesOutAtOnce) {
  CreateForWriting(file);
  Text(std::string(128, 'a'));
  EXPECT_EQ(Writes(), Counts{128});
  EXPECT_EQ(file.Position, 0);
  Text(std::string(300, 'b'));  // fills two more blocks, 44 bytes wait
  EXPECT_EQ(Writes(), (Counts{128, 128, 128}));
  CloseFile(file);
  EXPECT_EQ(Writes(), (Counts{128, 128, 128, 44}));
  EXPECT_EQ(fake.files[Path], std::string(128, 'a') + std::string(300, 'b'));
}

TEST_F(TextWriterTest, ByteThatFillsTheBufferWaitsForTheNextWrite) {
  CreateForWriting(file);
  for (int i = 0; i < 128; ++i) WriteChar(file, static_cast<unsigned char>('0' + i % 10));
  EXPECT_TRUE(fake.writes.empty());
  WriteChar(file, '!');
  EXPECT_EQ(Writes(), Counts{128});
  CloseFile(file);
  EXPECT_EQ(Writes(), (Counts{128, 1}));
  EXPECT_EQ(fake.files[Path].size(), 129u);
  EXPECT_EQ(fake.files[Path].back(), '!');
}

TEST_F(TextWriterTest, CreationReplacesAnExistingFile) {
  fake.files[Path] = "content of an earlier run, longer than the new one\r\n";
  CreateForWriting(file);
  Text("new");
  WriteLine(file);
  CloseFile(file);
  EXPECT_EQ(fake.files[Path], "new\r\n");
}

TEST_F(TextWriterTest, CreatingAnOpenFileClosesItFirst) {
  CreateForWriting(file);
  Text("pending");
  CreateForWriting(file);
  EXPECT_EQ(LastIoCode, 0);
  EXPECT_EQ(Writes(), Counts{7}) << "the waiting bytes go out before the close";
  EXPECT_EQ(fake.openHandles, 1) << "the first handle is released";
  EXPECT_EQ(file.Mode, FileMode::Output);
}

TEST_F(TextWriterTest, CreationFailureLeavesTheFileClosed) {
  for (int32_t code : {3, 5, 32}) {
    fake.FailNextCall(code);
    LastIoCode = 0;
    CreateForWriting(file);
    EXPECT_EQ(LastIoCode, code);
    EXPECT_EQ(file.Mode, FileMode::Closed);
  }
  // Writes after it store 105, ends of line and closes 103; nothing reaches the platform.
  char form[RealFormWidth];
  FormatReal(Extended(1.5), form);
  const std::vector<std::pair<const char*, void (*)(TextFile&, const char*)>> writes = {
      {"text", [](TextFile& f, const char*) { WriteText(f, "x", 1); }},
      {"text of 30 bytes",
       [](TextFile& f, const char*) { WriteText(f, std::string(30, 'x').data(), 30); }},
      {"byte", [](TextFile& f, const char*) { WriteChar(f, 'x'); }},
      {"integer", [](TextFile& f, const char*) { WriteInteger(f, -12); }},
      {"real", [](TextFile& f, const char*) { WriteReal(f, Extended(1.5)); }},
      {"real form", [](TextFile& f, const char* made) { WriteRealForm(f, made); }},
  };
  for (const auto& [name, write] : writes) {
    LastIoCode = 0;
    write(file, form);
    EXPECT_EQ(LastIoCode, 105) << name;
    EXPECT_EQ(file.Position, 0) << name;
  }
  WriteLine(file);
  EXPECT_EQ(LastIoCode, 103);
  LastIoCode = 0;
  CloseFile(file);
  EXPECT_EQ(LastIoCode, 103);
  EXPECT_TRUE(fake.writes.empty());
  EXPECT_EQ(fake.files.count(Path), 0u);
}

TEST_F(TextWriterTest, FileNeverNamedStores102) {
  TextFile unnamed{};
  CreateForWriting(unnamed);
  EXPECT_EQ(LastIoCode, 102);
  EXPECT_EQ(unnamed.Mode, FileMode::None);
  WriteText(unnamed, "x", 1);
  EXPECT_EQ(LastIoCode, 105);
}

TEST_F(TextWriterTest, FailedFinalTransferKeepsTheFileOpen) {
  CreateForWriting(file);
  Text("line");
  WriteLine(file);
  fake.FailNextCall(112);
  CloseFile(file);
  EXPECT_EQ(LastIoCode, 112);
  EXPECT_EQ(file.Mode, FileMode::Output);
  EXPECT_EQ(fake.openHandles, 1);
  EXPECT_EQ(fake.files[Path], "");
}

TEST_F(TextWriterTest, FailedWriteLosesItsBlockAndLaterWritesGoOn) {
  CreateForWriting(file);
  fake.fault = {static_cast<int32_t>(fake.log.size()) + 2, 39, false};  // the second write
  Text(std::string(128, 'a') + std::string(128, 'b') + "rest");
  EXPECT_EQ(LastIoCode, 39);
  EXPECT_EQ(file.Position, 0) << "the failed block is not kept";
  EXPECT_EQ(Writes(), (Counts{128, 128})) << "the text after the failed block is dropped";
  LastIoCode = 0;
  Text("more");
  CloseFile(file);
  EXPECT_EQ(LastIoCode, 0);
  EXPECT_EQ(fake.files[Path], std::string(128, 'a') + "more");

  // A byte after a full block whose write fails: the code is stored, the byte dropped with it.
  CreateForWriting(file);
  for (int i = 0; i < 128; ++i) WriteChar(file, 'c');
  fake.FailNextCall(39);
  WriteChar(file, 'd');
  EXPECT_EQ(LastIoCode, 39);
  LastIoCode = 0;
  WriteChar(file, 'e');
  CloseFile(file);
  EXPECT_EQ(LastIoCode, 0);
  EXPECT_EQ(fake.files[Path], "e");
}

// A real form goes into the buffer whole, or completes the block and begins the next: after
// each number of waiting bytes the file holds the same bytes in the same 128-byte blocks,
// whether the form is made by the write or was made before.
TEST_F(TextWriterTest, RealFormAtEveryPositionOfTheBlock) {
  const std::string form = "-2.50000000000000E+0000";
  for (bool madeBefore : {false, true}) {
    for (int waiting = 0; waiting < TextFile::BufferCapacity; ++waiting) {
      fake.writes.clear();
      fake.files.clear();
      BindFileName(file, Path);
      CreateForWriting(file);
      Text(std::string(static_cast<std::size_t>(waiting), 'a'));
      if (madeBefore) {
        WriteRealForm(file, form.data());
      } else {
        WriteReal(file, -2.5);
      }
      const bool filled = waiting + 23 >= TextFile::BufferCapacity;
      EXPECT_EQ(Writes(), filled ? Counts{128} : Counts{}) << waiting << " " << madeBefore;
      CloseFile(file);
      EXPECT_EQ(LastIoCode, 0);
      EXPECT_EQ(fake.files[Path], std::string(static_cast<std::size_t>(waiting), 'a') + form)
          << waiting << " " << madeBefore;
    }
  }
}

// The block that a real form completes fails: the rest of the form is dropped with it.
TEST_F(TextWriterTest, FailedBlockInARealFormDropsItsRest) {
  CreateForWriting(file);
  Text(std::string(120, 'a'));
  fake.fault = {static_cast<int32_t>(fake.log.size()) + 1, 39, false};  // the next write
  WriteReal(file, 1.0);
  EXPECT_EQ(LastIoCode, 39);
  EXPECT_EQ(file.Position, 0);
  LastIoCode = 0;
  Text("more");
  CloseFile(file);
  EXPECT_EQ(fake.files[Path], "more");
}

TEST_F(TextWriterTest, CloseHandleFailureIsStoredAndTheFileIsClosed) {
  CreateForWriting(file);
  fake.FailNextCall(6);
  CloseFile(file);
  EXPECT_EQ(LastIoCode, 6);
  EXPECT_EQ(file.Mode, FileMode::Closed);
}

// Whatever writes the bytes, the block is handed over as soon as it is full: a text, a line end,
// an integer, a real form or a text laid out in place that exactly fills it goes out at once,
// one that ends short of it waits, and one that crosses it sends the full block and leaves the
// rest waiting. The bytes before it come one by one (a byte never hands over the block it
// fills, so up to a full buffer may wait).
TEST_F(TextWriterTest, BlockGoesOutAsSoonAsAnyWriteFillsIt) {
  struct Step {
    const char* name;
    std::string bytes;
    void (*write)(TextFile&, const std::string&);
  };
  const auto text = [](TextFile& f, const std::string& t) {
    WriteText(f, t.data(), static_cast<int32_t>(t.size()));
  };
  const auto integer = [](TextFile& f, const std::string& t) { WriteInteger(f, std::stoi(t)); };
  const auto placed = [](TextFile& f, const std::string& t) {
    std::memcpy(TextPlace(f), t.data(), t.size());
    TakePlacedText(f, static_cast<int32_t>(t.size()));
  };
  const Step steps[] = {
      {"text", "x", text},
      {"text", "ab", text},
      {"text", "abc", text},
      {"text", "abcd", text},
      {"text", "abcde", text},
      {"text", "0123456789abcdefghijklmnopqrstuvwxyz", text},
      {"line end", "\r\n", [](TextFile& f, const std::string&) { WriteLine(f); }},
      {"integer", "7", integer},
      {"integer", "-12", integer},
      {"integer", "2147483647", integer},
      {"integer", "-2147483648", integer},
      {"real", "-2.50000000000000E+0000",
       [](TextFile& f, const std::string&) { WriteReal(f, -2.5); }},
      {"real form", " 1.00000000000000E+0000",
       [](TextFile& f, const std::string& t) { WriteRealForm(f, t.data()); }},
      {"placed text", "p", placed},
      {"placed text", " 1.00000000000000E+0000,-2.50000000000000E+0000\r\n", placed},
      {"placed text", std::string(PlacedTextCapacity, 'q'), placed},
  };
  testing::MismatchLog log;
  for (const Step& step : steps) {
    const auto length = static_cast<int32_t>(step.bytes.size());
    for (int32_t waiting = 0; waiting <= TextFile::BufferCapacity && !log.Full(); ++waiting) {
      fake.writes.clear();
      fake.files.clear();
      BindFileName(file, Path);
      CreateForWriting(file);
      for (int32_t i = 0; i < waiting; ++i)
        WriteChar(file, static_cast<unsigned char>('0' + i % 7));
      step.write(file, step.bytes);
      const Counts expected = waiting + length >= TextFile::BufferCapacity ? Counts{128} : Counts{};
      const Counts after = Writes();
      CloseFile(file);
      std::string content;
      for (int32_t i = 0; i < waiting; ++i) content += static_cast<char>('0' + i % 7);
      content += step.bytes;
      log.Check(after == expected && fake.files[Path] == content && LastIoCode == 0, [&] {
        return std::string(step.name) + " " + ::testing::PrintToString(step.bytes) + " after " +
               std::to_string(waiting) + " bytes: " + std::to_string(after.size()) +
               " blocks handed over, " + ::testing::PrintToString(fake.files[Path]);
      });
    }
  }
}

// Lines may be laid out in place only on a file open for writing that does not hand each line
// over.
TEST_F(TextWriterTest, LinesInPlaceOnlyWhereNoLineIsHandedOverAtItsEnd) {
  EXPECT_FALSE(TakesLinesInPlace(file)) << "a closed file";
  CreateForWriting(file);
  EXPECT_TRUE(TakesLinesInPlace(file));
  file.HandEachLine = true;
  EXPECT_FALSE(TakesLinesInPlace(file)) << "a character device";
  file.HandEachLine = false;
  CloseFile(file);
  EXPECT_FALSE(TakesLinesInPlace(file)) << "closed again";
}

// A placed text whose block fails is dropped with the block, as WriteText drops its rest, and
// the spill it reached is not taken into the next block.
TEST_F(TextWriterTest, FailedBlockOfAPlacedTextDropsItsRest) {
  CreateForWriting(file);
  Text(std::string(100, 'a'));
  fake.fault = {static_cast<int32_t>(fake.log.size()) + 1, 39, false};  // the next write
  const std::string row(50, 'r');
  std::memcpy(TextPlace(file), row.data(), row.size());
  TakePlacedText(file, static_cast<int32_t>(row.size()));
  EXPECT_EQ(LastIoCode, 39);
  EXPECT_EQ(file.Position, 0);
  LastIoCode = 0;
  Text("more");
  CloseFile(file);
  EXPECT_EQ(LastIoCode, 0);
  EXPECT_EQ(fake.files[Path], "more");
}

class StandardOutputTest : public TextWriterTest {
 protected:
  void SetUp() override {
    TextWriterTest::SetUp();
    BindFileName(file, "");
  }
};

TEST_F(StandardOutputTest, ConsoleGetsEachLineAtItsEnd) {
  fake.stdoutKind = platform::FileKind::Character;
  Text("first");  // opens standard output on first use
  EXPECT_EQ(file.Mode, FileMode::Output);
  EXPECT_TRUE(fake.writes.empty());
  WriteLine(file);
  Text("second");
  WriteLine(file);
  EXPECT_EQ(Writes(), (Counts{7, 8}));
  EXPECT_EQ(fake.stdoutBytes, "first\r\nsecond\r\n");
  CloseFile(file);
  EXPECT_EQ(LastIoCode, 0);
  EXPECT_EQ(file.Mode, FileMode::Output) << "standard output is never closed";
  EXPECT_EQ(Writes(), (Counts{7, 8}));
}

TEST_F(StandardOutputTest, PipeGetsBlocksAndTheRestAtClose) {
  fake.stdoutKind = platform::FileKind::Pipe;
  for (int i = 0; i < 20; ++i) {
    Text("0123456789");
    WriteLine(file);
  }
  EXPECT_EQ(Writes(), Counts{128});
  CloseFile(file);
  EXPECT_EQ(Writes(), (Counts{128, 112}));
  EXPECT_EQ(fake.stdoutBytes.size(), 240u);
  EXPECT_EQ(file.Mode, FileMode::Output);
}

TEST_F(StandardOutputTest, HandleOfUnknownKindStores105) {
  fake.stdoutKind = platform::FileKind::Unknown;
  Text("lost");
  EXPECT_EQ(LastIoCode, 105);
  EXPECT_EQ(file.Mode, FileMode::Closed);
  EXPECT_TRUE(fake.writes.empty());
}

#if CURVES_ASSERTIONS
// The waiting bytes never reach past the block (a full one goes out with the next write), and a
// text laid out in place fits the spill: a slip in either would write past the buffer.
TEST_F(TextWriterTest, PlaceBeyondTheBlockOrAnOverlongPlacedTextIsRefused) {
  CreateForWriting(file);
  ASSERT_EQ(LastIoCode, 0);
  EXPECT_DEATH(TakePlacedText(file, PlacedTextCapacity + 1), "length <= PlacedTextCapacity");
  file.Position = TextFile::BufferCapacity + 1;
  EXPECT_DEATH(TakePlacedText(file, 1), "file.Position <= TextFile::BufferCapacity");
  EXPECT_DEATH(Text("a long text, longer than four bytes"),
               "file.Position <= TextFile::BufferCapacity");
  file.Position = TextFile::BufferCapacity + TextFile::SpillCapacity + 1;
  EXPECT_DEATH(HandOverPlacedBlock(file), "past <= TextFile::SpillCapacity");
}
#endif

}  // namespace
}  // namespace curves
