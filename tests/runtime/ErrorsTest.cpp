/*
 * Checks the family of error classes: the name, message, failure address and base classes of each
 * kind, and the text chosen for an I/O error code. KindsOf turns the dynamic type of an object
 * into a string, which the first test compares with the expected line of descent. The other tests
 * throw an error and catch it as the root class, and compare I/O messages taken from an error
 * object with those written straight into a buffer.
 */
#include "runtime/Errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace curves {
namespace {

// The kinds below the root that an error object is, in the order of the family tree, after
// "Exception", which every kind is by its type.
std::string KindsOf(const Exception& e) {
  std::string kinds = "Exception";
  // Casting pointers gives null for a kind the object is not, where a reference cast would throw.
  // Siblings are tried too, so an unexpected extra base changes the string just as a missing one
  // does.
  auto add = [&](bool is, const char* name) {
    if (!is) return;
    kinds += ' ';
    kinds += name;
  };
  add(dynamic_cast<const EInOutError*>(&e) != nullptr, "EInOutError");
  add(dynamic_cast<const EExternal*>(&e) != nullptr, "EExternal");
  add(dynamic_cast<const EIntError*>(&e) != nullptr, "EIntError");
  add(dynamic_cast<const EIntOverflow*>(&e) != nullptr, "EIntOverflow");
  add(dynamic_cast<const EMathError*>(&e) != nullptr, "EMathError");
  add(dynamic_cast<const EInvalidOp*>(&e) != nullptr, "EInvalidOp");
  add(dynamic_cast<const EZeroDivide*>(&e) != nullptr, "EZeroDivide");
  add(dynamic_cast<const EOverflow*>(&e) != nullptr, "EOverflow");
  add(dynamic_cast<const EUnderflow*>(&e) != nullptr, "EUnderflow");
  return kinds;
}

TEST(ErrorKindsTest, NamesMessagesAndBases) {
  // Any distinct address will do as the failure address, since it is only compared and never read
  // through.
  const int site = 0;
  const void* address = &site;
  const Exception exception("Some failure", address);
  const EInOutError ioError(2, address);
  const EExternal external("External exception", address);
  const EIntError intError("Integer error", address);
  const EIntOverflow intOverflow(address);
  const EMathError mathError("Math error", address);
  const EInvalidOp invalidOp(address);
  const EZeroDivide zeroDivide(address);
  const EOverflow overflow(address);
  const EUnderflow underflow(address);
  struct Case {
    // A reference, because a copy into an Exception would slice the object and lose the type that
    // KindsOf looks for.
    const Exception& error;
    const char* name;
    const char* message;
    const char* kinds;
  };
  const Case cases[] = {
      {exception, "Exception", "Some failure", "Exception"},
      {ioError, "EInOutError", "File not found", "Exception EInOutError"},
      {external, "EExternal", "External exception", "Exception EExternal"},
      {intError, "EIntError", "Integer error", "Exception EExternal EIntError"},
      {intOverflow, "EIntOverflow", "Integer overflow",
       "Exception EExternal EIntError EIntOverflow"},
      {mathError, "EMathError", "Math error", "Exception EExternal EMathError"},
      {invalidOp, "EInvalidOp", "Invalid floating point operation",
       "Exception EExternal EMathError EInvalidOp"},
      {zeroDivide, "EZeroDivide", "Floating point division by zero",
       "Exception EExternal EMathError EZeroDivide"},
      {overflow, "EOverflow", "Floating point overflow",
       "Exception EExternal EMathError EOverflow"},
      {underflow, "EUnderflow", "Floating point underflow",
       "Exception EExternal EMathError EUnderflow"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.error.Name(), c.name);
    EXPECT_STREQ(c.error.Message(), c.message) << c.name;
    EXPECT_EQ(KindsOf(c.error), c.kinds) << c.name;
    EXPECT_EQ(c.error.Address(), address) << c.name;
  }
}

// The handler catches the root kind: the name and message must survive the throw.
TEST(ErrorKindsTest, ARaisedErrorKeepsItsKindAndMessageThroughTheRoot) {
  const int site = 0;
  try {
    throw EZeroDivide(&site);
  } catch (const Exception& e) {
    EXPECT_STREQ(e.Name(), "EZeroDivide");
    EXPECT_STREQ(e.Message(), "Floating point division by zero");
    EXPECT_EQ(e.Address(), &site);
  }
}

TEST(ErrorKindsTest, InOutMessagesByCode) {
  struct Case {
    int32_t code;
    const char* message;
  };
  // Codes without a text of their own fall back to the number. 102 and 105 lie between 101 and
  // 106, which have texts, so codes must be matched one by one and not by range.
  const Case cases[] = {
      {2, "File not found"},
      {3, "Invalid filename"},
      {4, "Too many open files"},
      {5, "File access denied"},
      {100, "Read beyond end of file"},
      {101, "Disk full"},
      {106, "Invalid numeric input"},
      {32, "I/O error 32"},
      {112, "I/O error 112"},
      {-7, "I/O error -7"},
      {102, "I/O error 102"},
      {105, "I/O error 105"},
      {1, "I/O error 1"},
      {6, "I/O error 6"},
      {INT32_MIN, "I/O error -2147483648"},
      {INT32_MAX, "I/O error 2147483647"},
  };
  for (const Case& c : cases) {
    EInOutError error(c.code, nullptr);
    EXPECT_STREQ(error.Message(), c.message) << c.code;
    EXPECT_EQ(error.IoCode(), c.code);
    EXPECT_STREQ(error.Name(), "EInOutError");

    char text[Exception::MessageCapacity];
    // The fill makes a missing terminator visible: the comparison would run on into the '#'
    // characters instead of stopping at a stray zero.
    std::memset(text, '#', sizeof text);
    FormatIoMessage(c.code, text);
    EXPECT_STREQ(text, c.message) << c.code;
  }
}

}  // namespace
}  // namespace curves
