#include "text/TextReader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "number/ParseNumber.h"
#include "runtime/Errors.h"
#include "runtime/IoCheck.h"
#include "runtime/NumericEnvironment.h"
#include "support/ExtendedPrint.h"
#include "support/FakeInput.h"
#include "support/MismatchLog.h"
#include "text/TextWriter.h"

namespace curves {
namespace {

class TextReaderTest : public testing::FakeInputTest {
 protected:
  void Open(const std::string& contents) {
    fake.files["in.txt"] = contents;
    BindFileName(file, "in.txt");
    OpenForReading(file);
    ASSERT_EQ(LastIoCode, 0);
  }
  std::string ReadAllBytes(int limit) {
    std::string bytes;
    for (int k = 0; k < limit; ++k) bytes += static_cast<char>(NextByte(file));
    return bytes;
  }
};

TEST_F(TextReaderTest, EndMarkerIsNeverConsumed) {
  Open("ab");
  EXPECT_EQ(ReadAllBytes(5), std::string("ab\x1A\x1A\x1A"));
  EXPECT_EQ(fake.readCalls, 2);  // the end of the file is asked for once, then kept
  EXPECT_EQ(LastIoCode, 0);
}

TEST_F(TextReaderTest, ByteTwentySixEndsTheData) {
  Open(std::string("a\x1A") + "b");
  EXPECT_EQ(ReadAllBytes(4), std::string("a\x1A\x1A\x1A"));
}

TEST_F(TextReaderTest, RefillsInBlocksOf128) {
  std::string contents(300, 'z');
  Open(contents);
  EXPECT_EQ(ReadAllBytes(301), contents + '\x1A');
  EXPECT_EQ(fake.largestRead, 128);
  EXPECT_EQ(fake.readCalls, 4);  // 128, 128, 44, then 0 bytes
}

// The offset counts every byte delivered across refills, stays on the end marker, and starts
// over when the file is opened again.
TEST_F(TextReaderTest, ReadOffsetCountsAcrossRefills) {
  std::string contents(200, ' ');
  contents += "12 x";
  Open(contents);
  EXPECT_EQ(ReadOffset(file), 0);
  EXPECT_EQ(ReadInteger(file), 12);
  EXPECT_EQ(ReadOffset(file), 202);  // the blank after the token stays in the input
  ReadLine(file);
  EXPECT_EQ(ReadOffset(file), 204);  // the end of the file, where the marker waits
  EXPECT_EQ(NextByte(file), EndMarker);
  EXPECT_EQ(ReadOffset(file), 204);
  CloseFile(file);
  OpenForReading(file);
  EXPECT_EQ(ReadOffset(file), 0);
}

TEST_F(TextReaderTest, FailedReadDeliversTheMarkerAndIsRetried) {
  Open("7");
  fake.FailNextCall(23);
  EXPECT_EQ(NextByte(file), EndMarker);
  EXPECT_EQ(LastIoCode, 23);
  EXPECT_EQ(NextByte(file), '7');  // the buffer stayed empty, so the platform is asked again
}

TEST_F(TextReaderTest, FailedReadBeforeATokenKeepsItsOwnCode) {
  Open("7");
  fake.FailNextCall(23);
  EXPECT_TRUE(ReadReal(file).IsZero());
  EXPECT_EQ(LastIoCode, 23);  // not 100: the data has not ended
}

TEST_F(TextReaderTest, ReadingAFileNotOpenStores104) {
  BindFileName(file, "in.txt");
  // Bytes a block would hold: none of them is read.
  std::memcpy(file.Buffer(), "5 6\r\n", 5);
  EXPECT_EQ(NextByte(file), EndMarker);
  EXPECT_EQ(LastIoCode, 104);
  LastIoCode = 0;
  EXPECT_EQ(ReadInteger(file), 0);
  EXPECT_EQ(LastIoCode, 104);
  LastIoCode = 0;
  EXPECT_TRUE(ReadReal(file).IsZero());
  EXPECT_EQ(LastIoCode, 104);
  // Both values of an entry line are stored, +0 each.
  double x = 7, y = 7;
  ReadEntryLine(file, x, y);
  EXPECT_EQ(std::bit_cast<uint64_t>(x), 0u);
  EXPECT_EQ(std::bit_cast<uint64_t>(y), 0u);
  EXPECT_EQ(LastIoCode, 104);
}

// Reads on a file open for writing store 104 and move nothing: not the place the next byte
// is written at, whatever the buffer holds past it (here the blanks of the block read before
// the file was created).
TEST_F(TextReaderTest, ReadingAFileOpenForWritingStores104AndMovesNothing) {
  const std::vector<std::pair<const char*, void (*)(TextFile&)>> reads = {
      {"byte", [](TextFile& f) { (void)NextByte(f); }},
      {"blanks", [](TextFile& f) { (void)SkipBlanks(f); }},
      {"integer", [](TextFile& f) { (void)ReadInteger(f); }},
      {"real", [](TextFile& f) { (void)ReadReal(f); }},
      {"line", [](TextFile& f) { ReadLine(f); }},
  };
  for (const auto& [name, read] : reads) {
    LastIoCode = 0;
    Open("  " + std::string(100, ' ') + "7\r\n");
    EXPECT_EQ(ReadInteger(file), 7);
    CreateForWriting(file);
    ASSERT_EQ(LastIoCode, 0);
    read(file);  // before the first byte
    EXPECT_EQ(LastIoCode, 104) << name;
    WriteText(file, "ab", 2);
    read(file);
    WriteText(file, "c", 1);
    CloseFile(file);
    EXPECT_EQ(fake.files["in.txt"], "abc") << name;
  }
}

// A token whose conversion raises (an exponent beyond the extended range) leaves the reader
// after it: a tool that reports where reading stopped names that token, not the one before.
TEST_F(TextReaderTest, ConversionThatRaisesLeavesTheReaderAfterItsToken) {
  Open("1 1e5000 2");
  EXPECT_EQ(NarrowToReal64(ReadReal(file)), 1.0);
  EXPECT_THROW(ReadReal(file), EOverflow);
  EXPECT_EQ(ReadOffset(file), 8);
  InitNumericEnvironment();
}

TEST_F(TextReaderTest, TokensAreSeparatedByAnyBlankByte) {
  Open(std::string("  -12\t7\f\v$1F\0", 14).append("9\r\n 2.5 "));
  EXPECT_EQ(ReadInteger(file), -12);
  EXPECT_EQ(ReadInteger(file), 7);
  EXPECT_EQ(ReadInteger(file), 31);
  EXPECT_EQ(ReadInteger(file), 9);
  EXPECT_EQ(NarrowToReal64(ReadReal(file)), 2.5);
  EXPECT_EQ(LastIoCode, 0);
}

TEST_F(TextReaderTest, EndOfDataBeforeATokenStores100) {
  Open(" 5 \r\n");
  EXPECT_EQ(ReadInteger(file), 5);
  EXPECT_EQ(LastIoCode, 0);
  EXPECT_EQ(ReadInteger(file), 0);
  EXPECT_EQ(LastIoCode, 100);
  LastIoCode = 0;
  Extended value = ReadReal(file);
  EXPECT_TRUE(value.IsZero() && !value.SignBit());
  EXPECT_EQ(LastIoCode, 100);
}

TEST_F(TextReaderTest, InvalidTokenStores106AndReadingGoesOn) {
  Open("1,5 2 5x 3");
  EXPECT_TRUE(ReadReal(file).IsZero());
  EXPECT_EQ(LastIoCode, 106);
  EXPECT_EQ(NarrowToReal64(ReadReal(file)), 2.0);
  EXPECT_EQ(ReadInteger(file), 0);
  EXPECT_EQ(ReadInteger(file), 3);
}

// A run longer than the limit is one invalid token, read to its end.
TEST_F(TextReaderTest, OverlongRunIsOneInvalidToken) {
  struct Case {
    int32_t runLength;
    bool integer;
    bool valid;
  };
  const Case cases[] = {{32, true, true}, {33, true, false}, {64, false, true}, {65, false, false},
                        {300, false, false}};
  for (const Case& c : cases) {
    std::string digits = std::string(static_cast<std::size_t>(c.runLength - 1), '0') + "5";
    LastIoCode = 0;
    Open(digits + " 7\r\n");
    double first = c.integer ? ReadInteger(file) : NarrowToReal64(ReadReal(file));
    EXPECT_EQ(first, c.valid ? 5.0 : 0.0) << c.runLength;
    EXPECT_EQ(LastIoCode, c.valid ? 0 : 106) << c.runLength;
    double next = c.integer ? ReadInteger(file) : NarrowToReal64(ReadReal(file));
    EXPECT_EQ(next, 7.0) << c.runLength;  // nothing of the long run is read as the next number
    CloseFile(file);
  }
}

// How many ReadLine calls it takes to reach the number on the third line.
TEST_F(TextReaderTest, LineEnds) {
  struct Case {
    const char* text;
    int lines;
    int32_t next;
  };
  const Case cases[] = {
      {"1 2\r\n2\r\n3", 2, 3},  // CR LF is one line end
      {"1 2\r2\r3", 2, 3},      // so is CR alone
      {"1 2\n2\n3", 2, 3},      // and LF alone
      {"1\r\r2\r\n3", 2, 2},    // two CRs are two line ends: the second line is empty
      {"1\r\n\n3\r\n4", 2, 3},  // CR LF then LF alone: an empty line
      {"1 2 3 4\r\n9", 1, 9},   // the rest of the line is discarded
  };
  for (const Case& c : cases) {
    Open(c.text);
    for (int k = 0; k < c.lines; ++k) ReadLine(file);
    EXPECT_EQ(ReadInteger(file), c.next) << c.text;
    EXPECT_EQ(LastIoCode, 0) << c.text;
    CloseFile(file);
  }
}

TEST_F(TextReaderTest, ReadLineStopsAtTheEndOfData) {
  for (const char* text : {"1", "1\r", "1\r\x1A" "2"}) {
    Open(text);
    ReadLine(file);
    ReadLine(file);
    EXPECT_EQ(ReadInteger(file), 0) << text;
    EXPECT_EQ(LastIoCode, 100) << text;
    LastIoCode = 0;
    CloseFile(file);
  }
}

// A token is read in place while the buffer holds it and the byte after it, joined with the
// start of the next block across a refill, and by the general steps otherwise (a short read,
// an invalid or overlong token). Shifting the same lines through every offset of the 128-byte
// block puts each token, line end and blank run at a block boundary once, and short reads put
// them at many: every value must have the bits, and every statement the code, that ParseReal
// gives for the token's text (106 for a run beyond 64 bytes).
TEST_F(TextReaderTest, TokensReadTheSameAtEveryOffsetOfTheBlock) {
  const std::string seventy(70, '7');
  const std::string lines[][2] = {
      {"623.8982", "1.021011E-01"},
      {"-0.13969268", "+7"},
      {"1e309x", "2"},
      {"12345678901234567890123", ".5e-3"},
      {"9.", "-0"},
      {"1,5", "3.25"},
      {"0.000000000000000000001", "1E+0030"},
      {"4.91E-06", "989.383578"},
      {"-", "5e"},
      {seventy, "-1e-5"},
      {"123456789.123456789", "1e-9999999999"},
      {"19546306.988317", "-2093376.785765"},
      {"12345", "1234567.5e1"},
  };
  std::string body;
  for (const auto& line : lines) body += line[0] + "  " + line[1] + "\r\n";
  testing::MismatchLog log;
  for (int32_t chunk : {0, 1, 5, 63, 64, 65, 127}) {
    fake.readChunk = chunk;
    for (int shift = 0; shift < TextFile::BufferCapacity && !log.Full(); ++shift) {
      LastIoCode = 0;
      Open(std::string(static_cast<std::size_t>(shift), ' ') + body);
      for (const auto& line : lines) {
        for (const std::string& text : line) {
          LastIoCode = 0;
          const Extended read = ReadReal(file);
          const RealParse parsed = ParseReal(text.data(), static_cast<int32_t>(text.size()));
          const bool valid = parsed.errorPosition == 0 && text.size() <= 64;
          const int32_t code = valid ? 0 : 106;
          const Extended expected = valid ? parsed.value : Extended(0);
          log.Check(LastIoCode == code && read.SameBits(expected), [&] {
            return "chunk " + std::to_string(chunk) + ", shift " + std::to_string(shift) +
                   ", token " + text + ": code " + std::to_string(LastIoCode) + ", value " +
                   ::testing::PrintToString(read);
          });
        }
        ReadLine(file);
      }
      LastIoCode = 0;
      EXPECT_TRUE(ReadReal(file).IsZero()) << shift;  // the data has ended
      EXPECT_EQ(LastIoCode, 100) << shift;
      CloseFile(file);
    }
  }
}

// A token whose first part fills the end of the block: when the data ends there, or the
// refill fails, that part is the token, and the platform is asked once; after a failure the
// next read asks again.
// A read that fails after a token's first part, at the end of a block, ends the token there: a
// part that is a number is the value, with the read's code; a part that is none ("1e") is an
// invalid number, whose code comes last.
TEST_F(TextReaderTest, FailedReadAfterATokensFirstPartEndsTheToken) {
  const std::string first(126, ' ');
  for (const auto& [part, value, code] : {std::tuple{"15", 15.0, 23}, std::tuple{"1e", 0.0, 106}}) {
    Open(first + part + "5 7");
    EXPECT_EQ(NextByte(file), ' ');  // the first block is in
    StepBack(file);
    fake.FailNextCall(23);
    EXPECT_EQ(NarrowToReal64(ReadReal(file)), value) << part;
    EXPECT_EQ(LastIoCode, code) << part;
    CloseFile(file);
    LastIoCode = 0;
  }
}

// A CR that ends a block and the LF that begins the next are one line end.
TEST_F(TextReaderTest, LineEndSplitByTheBlockEndIsOneLineEnd) {
  fake.readChunk = 2;
  Open("1\r\n2\r\n3\r\n");
  EXPECT_EQ(ReadInteger(file), 1);
  ReadLine(file);
  ReadLine(file);
  EXPECT_EQ(ReadInteger(file), 3);
  EXPECT_EQ(LastIoCode, 0);
}

TEST_F(TextReaderTest, TokenCutByTheEndOfTheBlock) {
  const std::string first(125, ' ');
  Open(first + "1.5");
  EXPECT_EQ(NarrowToReal64(ReadReal(file)), 1.5);
  EXPECT_EQ(LastIoCode, 0);
  EXPECT_EQ(fake.readCalls, 2);  // the block, then the end of the file
  EXPECT_TRUE(ReadReal(file).IsZero());
  EXPECT_EQ(LastIoCode, 100);
  CloseFile(file);

  LastIoCode = 0;
  fake.readCalls = 0;
  Open(first + "1.5 2");
  EXPECT_EQ(NextByte(file), ' ');  // the first block is in
  StepBack(file);
  fake.FailNextCall(23);
  EXPECT_EQ(NarrowToReal64(ReadReal(file)), 1.5);
  EXPECT_EQ(LastIoCode, 23);
  EXPECT_EQ(fake.readCalls, 2);
  LastIoCode = 0;
  EXPECT_EQ(NarrowToReal64(ReadReal(file)), 2.0);  // the platform is asked again
  EXPECT_EQ(LastIoCode, 0);
  CloseFile(file);

  // The last block holds only the token's end; the bytes after it in the buffer are left from
  // the block before (digits, then a blank) and must not be read as part of it.
  Open("0123456789 " + std::string(115, ' ') + "1." + "5");
  EXPECT_EQ(NarrowToReal64(ReadReal(file)), 123456789.0);
  EXPECT_EQ(NarrowToReal64(ReadReal(file)), 1.5);
  EXPECT_EQ(LastIoCode, 0);
}

// A token cut by the end of the block after any of its bytes is carried before the next block
// and read in one piece: 64 bytes are a token, 65 one invalid token read to its end. The
// offset stays the file's, and the number after the token still reads as 7.
TEST_F(TextReaderTest, TokenCutByTheBlockEndAfterAnyOfItsBytes) {
  testing::MismatchLog log;
  for (int32_t chunk : {0, 1}) {
    fake.readChunk = chunk;
    for (const std::size_t length : {std::size_t{64}, std::size_t{65}}) {
      const std::string token = "-0." + std::string(length - 4, '0') + "5";
      const RealParse parsed = ParseReal(token.data(), static_cast<int32_t>(token.size()));
      ASSERT_EQ(parsed.errorPosition, 0);
      const bool valid = length <= 64;
      for (std::size_t cut = 1; cut <= length && !log.Full(); ++cut) {
        LastIoCode = 0;
        const std::size_t start = TextFile::BufferCapacity - cut;
        Open(std::string(start, ' ') + token + " 7\r\n");
        const Extended read = ReadReal(file);
        const int32_t code = LastIoCode;
        const int64_t offset = ReadOffset(file);
        LastIoCode = 0;
        const Extended next = ReadReal(file);
        log.Check(
            read.SameBits(valid ? parsed.value : Extended(0)) && code == (valid ? 0 : 106) &&
                offset == static_cast<int64_t>(start + length) && next == 7 && LastIoCode == 0,
            [&] {
              return "chunk " + std::to_string(chunk) + ", length " + std::to_string(length) +
                     ", cut after " + std::to_string(cut) + ": code " + std::to_string(code) +
                     ", offset " + std::to_string(offset) + ", value " +
                     ::testing::PrintToString(read) + ", then " + ::testing::PrintToString(next);
            });
        CloseFile(file);
      }
    }
  }
}

// An entry line read in one pass gives what ReadReal, ReadReal and ReadLine give: the same
// bits, the same code and the same place after the line, wherever the block and short reads
// cut it.
TEST_F(TextReaderTest, EntryLineReadsAsItsThreeSteps) {
  const std::string body = std::string("623.8982  1.021011E-01\r\n") + "-0 +7\r" + "1,5 2\r\n" +
                           "12345678901234567890123 .5e-3\n" + "9. 19546306.988317\r\n" +
                           "\t4.91E-06 989.383578 3\r\n" + "1e5 -\r\n" + std::string(70, '7') +
                           " 1\r\n" + "5\r\n\r\n" + "8 9";
  constexpr int Lines = 11;  // the last reads the end of the data
  struct Line {
    double x, y;
    int32_t code;
    int64_t offset;
  };
  auto readLines = [&](bool inOnePass) {
    std::vector<Line> lines;
    for (int k = 0; k < Lines; ++k) {
      LastIoCode = 0;
      Line line{};
      if (inOnePass) {
        ReadEntryLine(file, line.x, line.y);
      } else {
        line.x = NarrowToReal64(ReadReal(file));
        line.y = NarrowToReal64(ReadReal(file));
        ReadLine(file);
      }
      line.code = LastIoCode;
      line.offset = ReadOffset(file);
      lines.push_back(line);
    }
    return lines;
  };
  testing::MismatchLog log;
  for (int32_t chunk : {0, 1, 7, 100}) {
    fake.readChunk = chunk;
    for (int shift = 0; shift < TextFile::BufferCapacity && !log.Full(); ++shift) {
      const std::string contents = std::string(static_cast<std::size_t>(shift), ' ') + body;
      LastIoCode = 0;
      Open(contents);
      const std::vector<Line> steps = readLines(false);
      CloseFile(file);
      LastIoCode = 0;
      Open(contents);
      const std::vector<Line> pass = readLines(true);
      CloseFile(file);
      for (int k = 0; k < Lines; ++k) {
        const Line& a = steps[static_cast<std::size_t>(k)];
        const Line& b = pass[static_cast<std::size_t>(k)];
        log.Check(std::bit_cast<uint64_t>(a.x) == std::bit_cast<uint64_t>(b.x) &&
                      std::bit_cast<uint64_t>(a.y) == std::bit_cast<uint64_t>(b.y) &&
                      a.code == b.code && a.offset == b.offset,
                  [&] {
                    return "chunk " + std::to_string(chunk) + ", shift " + std::to_string(shift) +
                           ", line " + std::to_string(k + 1) + ": (" + std::to_string(b.x) + ", " +
                           std::to_string(b.y) + ") code " + std::to_string(b.code) + " at " +
                           std::to_string(b.offset) + " against (" + std::to_string(a.x) + ", " +
                           std::to_string(a.y) + ") code " + std::to_string(a.code) + " at " +
                           std::to_string(a.offset);
                  });
      }
    }
  }
  // And what it reads is right, not only the same: the fifth line at no shift.
  fake.readChunk = 0;
  LastIoCode = 0;
  Open(body);
  for (int k = 0; k < 4; ++k) ReadLine(file);
  double x = 0, y = 0;
  LastIoCode = 0;
  ReadEntryLine(file, x, y);
  EXPECT_EQ(x, 9.0);
  EXPECT_EQ(y, 19546306.988317);
  EXPECT_EQ(LastIoCode, 0);
}

// Bytes 128..255 are token bytes, and a byte just outside '0'..'9' (such as ':', '?' or '/')
// ends no digit run: each token below is one invalid token, however its bytes fall into the
// words and blocks of the buffer, and the number after it still reads as 7.
TEST_F(TextReaderTest, HighBytesAndBytesNextToTheDigitsStayInTheirToken) {
  // Octal escapes where a digit follows: \200 is 0x80, \376 0xFE, \260 0xB0.
  const std::string tokens[] = {
      "12\2003",
      "\xA1",
      "1.5\xFF",
      "\xC3\xA9",
      "1234567\xE9",
      "12345678\xA0",
      "0.1234567\3769",
      "1e\2605",
      "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF",
      "12345678:",
      "1234567?",
      "0.12345678;",
      "0.1234567:8",
      "1.123456789012345?",
      "9:",
      "1e12:",
      "0.9999999999999999/",
      "-0.12345678901234567>",
      "123456789012345678901234:",
  };

  std::string body;
  for (const std::string& token : tokens) body += token + "  7\r\n";
  testing::MismatchLog log;
  for (int shift = 0; shift < TextFile::BufferCapacity && !log.Full(); ++shift) {
    LastIoCode = 0;
    Open(std::string(static_cast<std::size_t>(shift), ' ') + body);
    for (const std::string& token : tokens) {
      LastIoCode = 0;
      const Extended read = ReadReal(file);
      const int32_t code = LastIoCode;
      LastIoCode = 0;
      const Extended next = ReadReal(file);
      log.Check(code == 106 && read.SameBits(Extended(0)) && LastIoCode == 0 && next == 7, [&] {
        return "shift " + std::to_string(shift) + ", token " + ::testing::PrintToString(token) +
               ": code " + std::to_string(code) + ", value " + ::testing::PrintToString(read) +
               ", then " + ::testing::PrintToString(next) + " with code " +
               std::to_string(LastIoCode);
      });
      ReadLine(file);
    }
  }
}

#if CURVES_ASSERTIONS
// The reader's place stays in the block or the carry before it, and a layer hands over at most
// the bytes asked for: a slip in either would read outside the buffer.
TEST_F(TextReaderTest, PlaceOutsideTheBlockOrAnOverlongReadIsRefused) {
  Open("ab");
  EXPECT_EQ(NextByte(file), 'a');
  file.Position = file.End + 1;
  EXPECT_DEATH(NextByte(file), "file.Position <= file.End");
  file.Position = -TextFile::CarryCapacity - 1;
  EXPECT_DEATH(NextByte(file), "file.Position >= -TextFile::CarryCapacity");

  file.Position = file.End;
  platform::FileCalls overreading = FileLayer(file);
  overreading.Read = [](platform::Handle, unsigned char*, int32_t size, int32_t* got) {
    *got = size + 1;
    return 0;
  };
  file.Calls = &overreading;
  EXPECT_DEATH(NextByte(file), "got <= TextFile::BufferCapacity");
}
#endif

}  // namespace
}  // namespace curves
