// A complete run on real files allocates nothing: every buffer is fixed and lives in the store
// or in a TextFile. The program's operator new is replaced here to count calls while the run
// is on.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "platform/DataDirectory.h"
#include "run/RunDriver.h"
#include "support/StoreTest.h"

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
  // The fixed directory is relative (NORV/) on Linux: run in a directory of the test's own.
  // On Windows it is C:\NORV\ itself, which the tests of this program take in turn.
  namespace fs = std::filesystem;
  fs::path previous = fs::current_path();
  fs::path dir = fs::temp_directory_path() /
                 ("curves-alloc-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(dir);
  fs::current_path(dir);
  fs::create_directories(fs::path(SampleFilePath).parent_path());
  {
    std::ofstream sample(SampleFilePath, std::ios::binary);
    sample << "500\r\n";
    for (int i = 1; i <= 500; ++i) sample << i * 1.5 << " " << i % 17 << "\r\n";
    std::ofstream reference(ReferenceFilePath, std::ios::binary);
    for (int j = 1; j <= 1000; ++j) reference << j << " " << j % 13 << "\r\n";
  }
  counting = true;
  RunDriver(run);
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_GT(fs::file_size(GridIndexTablePath), 500u);
  // The fixed directory may be a shared one (C:\NORV\): leave nothing of this run in it.
  for (const char* path : {SampleFilePath, ReferenceFilePath, StatisticsFilePath, CommaTablePath,
                           BlankTablePath, GridIndexTablePath}) {
    fs::remove(path);
  }
  fs::current_path(previous);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace curves
