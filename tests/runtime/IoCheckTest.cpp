#include "runtime/IoCheck.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/Errors.h"
#include "text/TextFile.h"
#include "text/TextReader.h"
#include "text/TextWriter.h"

namespace curves {
namespace {

class IoCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { LastIoCode = 0; }
  void TearDown() override { LastIoCode = 0; }
};

TEST_F(IoCheckTest, ReturnsWhenNoCodeIsStored) {
  EXPECT_NO_THROW(CheckIo());
  EXPECT_EQ(LastIoCode, 0);
}

// The operations that fail on a file never named, without a platform call: creating it stores
// 102, writing 105, reading 104 and closing 103.
enum class Step { Create, Write, Read, Close };
void Apply(Step step, TextFile& file) {
  switch (step) {
    case Step::Create:
      CreateForWriting(file);
      return;
    case Step::Write:
      WriteChar(file, 'x');
      return;
    case Step::Read:
      ReadInteger(file);
      return;
    case Step::Close:
      CloseFile(file);
      return;
  }
}

// Two failing operations in one statement: the later code replaces the earlier, whichever
// operations stored them, and the check reports it once. An operation that kept a pending code
// instead would report the first.
TEST_F(IoCheckTest, ReportsTheLastFailureOfItsStatementOnce) {
  struct Case {
    Step first, second;
    int32_t code;
  };
  const Case cases[] = {{Step::Create, Step::Write, 105}, {Step::Write, Step::Create, 102},
                        {Step::Read, Step::Close, 103},   {Step::Close, Step::Read, 104},
                        {Step::Write, Step::Read, 104},   {Step::Read, Step::Write, 105}};
  for (const Case& c : cases) {
    TextFile file{};
    Apply(c.first, file);
    Apply(c.second, file);
    const std::string statement = std::to_string(static_cast<int>(c.first)) + ", " +
                                  std::to_string(static_cast<int>(c.second));
    try {
      CheckIo();
      ADD_FAILURE() << statement << ": CheckIo returned with a stored code";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.IoCode(), c.code) << statement;
      EXPECT_NE(e.Address(), nullptr) << statement;
    }
    EXPECT_EQ(LastIoCode, 0) << statement;
    EXPECT_NO_THROW(CheckIo()) << statement;
  }
}

TEST_F(IoCheckTest, EachCodeBecomesItsOwnMessage) {
  struct Case {
    int32_t code;
    const char* message;
  };
  const Case cases[] = {
      {2, "File not found"}, {106, "Invalid numeric input"}, {-7, "I/O error -7"}};
  for (const Case& c : cases) {
    LastIoCode = c.code;
    try {
      CheckIo();
      ADD_FAILURE() << "no error for " << c.code;
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.IoCode(), c.code);
      EXPECT_STREQ(e.Message(), c.message);
    }
    EXPECT_EQ(LastIoCode, 0) << c.code;
  }
}

TEST(RaiseIntOverflowTest, RaisesIntegerOverflow) {
  try {
    RaiseIntOverflow();
  } catch (const EIntOverflow& e) {
    EXPECT_STREQ(e.Name(), "EIntOverflow");
    EXPECT_STREQ(e.Message(), "Integer overflow");
    EXPECT_NE(e.Address(), nullptr);
    return;
  }
  ADD_FAILURE() << "no EIntOverflow";
}

}  // namespace
}  // namespace curves
