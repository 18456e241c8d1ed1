// What the failure report relies on from the module lookup, on every platform layer.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/Module.h"
#include "runtime/FailureReport.h"

namespace curves::platform {
namespace {

[[gnu::noinline]] int CodeOfTheTestProgram(int x) { return x * 5 + 2; }

const void* CodeAddress() {
  return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(CodeOfTheTestProgram));
}

TEST(ModuleContract, AddressesOutsideEveryImageGiveFalse) {
  int onTheStack = 0;
  char path[ModulePathCapacity] = "untouched";
  std::uintptr_t base = 7;
  EXPECT_FALSE(FindModule(nullptr, path, ModulePathCapacity, &base));
  EXPECT_FALSE(FindModule(&onTheStack, path, ModulePathCapacity, &base));
  EXPECT_EQ(base, 7u);
}

// A short buffer holds a cut, terminated path, and nothing is written past its capacity.
TEST(ModuleContract, PathIsCutToTheCapacity) {
  char path[8];
  std::memset(path, 'z', sizeof path);
  std::uintptr_t base = 0;
  ASSERT_TRUE(FindModule(CodeAddress(), path, 5, &base));
  EXPECT_EQ(std::strlen(path), 4u);
  EXPECT_EQ(path[5], 'z') << "wrote past the capacity";

  std::memset(path, 'z', sizeof path);
  ExecutablePath(path, 5);
  EXPECT_EQ(std::strlen(path), 4u);
  EXPECT_EQ(path[5], 'z') << "wrote past the capacity";
}

}  // namespace
}  // namespace curves::platform
