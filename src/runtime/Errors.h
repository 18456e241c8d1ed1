#pragma once
// The error kinds of the run. Each object carries its message and the failure address: the
// code address just after the call that raised it, or for a floating fault the address of the
// faulting operation's check. Messages live in a fixed buffer, so building one allocates nothing.

#include <cstdint>

#include "runtime/Compiler.h"

namespace curves {

// The codes of the run's own I/O failures, stored in LastIoCode as the platform's error numbers
// are (112, a full disk on Windows, is one of those). The message table in Errors.cpp gives 100,
// 101 and 106 a text of their own; the others read "I/O error N".
struct IoCode {
  enum : int32_t {
    ReadPastEnd = 100,        // a token read when the data has ended
    DiskFull = 101,           // kept for its message: a full disk gives the platform's number
    NeverNamed = 102,         // a file never given a name is opened
    NotOpen = 103,            // a file not open is closed, or a line ended on it
    NotOpenForReading = 104,  // a file not open for reading is read
    NotOpenForWriting = 105,  // a file not open for writing is written
    InvalidNumber = 106,      // a number token is no valid number
  };
};

class Exception {
 public:
  static constexpr int MessageCapacity = 64;

  Exception(const char* message, const void* address) noexcept;
  virtual ~Exception() = default;
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;

  virtual const char* Name() const noexcept { return "Exception"; }
  const char* Message() const noexcept { return message_; }
  const void* Address() const noexcept { return address_; }

 protected:
  char* MessageBuffer() noexcept { return message_; }

 private:
  char message_[MessageCapacity];
  const void* address_;
};

class EInOutError : public Exception {
 public:
  EInOutError(int32_t ioCode, const void* address) noexcept;
  const char* Name() const noexcept override { return "EInOutError"; }
  int32_t IoCode() const noexcept { return ioCode_; }

 private:
  int32_t ioCode_;
};

// Base of the kinds that a processor fault would produce. In this design they are raised by
// software checks, so the platform's fault record is never present.
class EExternal : public Exception {
 public:
  using Exception::Exception;
  const char* Name() const noexcept override { return "EExternal"; }
};

class EIntError : public EExternal {
 public:
  using EExternal::EExternal;
  const char* Name() const noexcept override { return "EIntError"; }
};

class EIntOverflow : public EIntError {
 public:
  explicit EIntOverflow(const void* address) noexcept : EIntError("Integer overflow", address) {}
  const char* Name() const noexcept override { return "EIntOverflow"; }
};

class EMathError : public EExternal {
 public:
  using EExternal::EExternal;
  const char* Name() const noexcept override { return "EMathError"; }
};

class EInvalidOp : public EMathError {
 public:
  explicit EInvalidOp(const void* address) noexcept
      : EMathError("Invalid floating point operation", address) {}
  const char* Name() const noexcept override { return "EInvalidOp"; }
};

class EZeroDivide : public EMathError {
 public:
  explicit EZeroDivide(const void* address) noexcept
      : EMathError("Floating point division by zero", address) {}
  const char* Name() const noexcept override { return "EZeroDivide"; }
};

class EOverflow : public EMathError {
 public:
  explicit EOverflow(const void* address) noexcept
      : EMathError("Floating point overflow", address) {}
  const char* Name() const noexcept override { return "EOverflow"; }
};

// Never raised: underflow is silent. The kind completes the family.
class EUnderflow : public EMathError {
 public:
  explicit EUnderflow(const void* address) noexcept
      : EMathError("Floating point underflow", address) {}
  const char* Name() const noexcept override { return "EUnderflow"; }
};

// Writes the EInOutError message for a code into `out` (at least MessageCapacity bytes).
void FormatIoMessage(int32_t ioCode, char* out);

}  // namespace curves
