// A complete run on real files allocates nothing: every buffer is fixed and lives in the store
// or in a TextFile. The program's operator new is replaced here to count calls while the run
// is on.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "run/RunDriver.h"
#include "support/StoreFixture.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// GCC pairs malloc with free only; the replaced pair is consistent, so the check is off here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace curves {
namespace {

using NoAllocationTest = testing::StoreTest;

TEST_F(NoAllocationTest, CompleteRunOnRealFiles) {
  namespace fs = std::filesystem;
  fs::path previous = fs::current_path();
  fs::path dir = fs::temp_directory_path() / ("curves-alloc-" + std::to_string(getpid()));
  fs::create_directories(dir / "NORV");
  {
    std::ofstream sample(dir / "NORV" / "VeltoOutC.txt", std::ios::binary);
    sample << "500\r\n";
    for (int i = 1; i <= 500; ++i) sample << i * 1.5 << " " << i % 17 << "\r\n";
    std::ofstream reference(dir / "NORV" / "VeltoOutB.txt", std::ios::binary);
    for (int j = 1; j <= 1000; ++j) reference << j << " " << j % 13 << "\r\n";
  }
  fs::current_path(dir);
  counting = true;
  RunDriver();
  counting = false;
  fs::current_path(previous);
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_GT(fs::file_size(dir / "NORV" / "FD3.txt"), 500u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace curves
