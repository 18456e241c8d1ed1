#include "runtime/IoCheck.h"

#include <gtest/gtest.h>

#include "runtime/Errors.h"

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

// Two failures in one statement: the later code replaces the earlier, and the check reports it.
TEST_F(IoCheckTest, RaisesTheLastStoredCodeAndClearsIt) {
  LastIoCode = 5;
  LastIoCode = 32;
  try {
    CheckIo();
    ADD_FAILURE() << "CheckIo returned with a stored code";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.IoCode(), 32);
    EXPECT_STREQ(e.Message(), "I/O error 32");
    EXPECT_NE(e.Address(), nullptr);
  }
  EXPECT_EQ(LastIoCode, 0);
  EXPECT_NO_THROW(CheckIo());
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
