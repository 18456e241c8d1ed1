#ifndef _WIN32

#include "platform/Module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/FailureReport.h"

namespace curves::platform {
namespace {

// What the kernel's own list of this process's mappings says about an address: the file mapped
// there and the lowest address at which that file is mapped, which is where its image begins.
struct Mapping {
  bool found = false;
  std::string path;
  unsigned long inode = 0;
  std::uintptr_t imageStart = 0;
};

Mapping MappingOf(std::uintptr_t address) {
  struct Line {
    std::uintptr_t start, end;
    unsigned long inode;
    std::string device, path;
  };
  std::ifstream maps("/proc/self/maps");
  std::string text;
  Mapping result;
  std::string device;
  std::vector<Line> lines;
  while (std::getline(maps, text)) {
    std::istringstream in(text);
    std::string range, perms, offset;
    Line line{};
    in >> range >> perms >> offset >> line.device >> line.inode >> line.path;
    // Read straight into the pointer-wide fields: this process's addresses fit them.
    const char* first = range.data();
    const char* last = range.data() + range.size();
    const auto [dash, startError] = std::from_chars(first, last, line.start, 16);
    const auto [end, endError] = std::from_chars(dash + 1, last, line.end, 16);
    if (startError != std::errc{} || endError != std::errc{} || *dash != '-') continue;
    lines.push_back(line);
    if (address >= line.start && address < line.end && line.inode != 0) {
      result.found = true;
      result.path = line.path;
      result.inode = line.inode;
      device = line.device;
    }
  }
  if (!result.found) return result;
  result.imageStart = UINTPTR_MAX;
  for (const Line& line : lines) {
    if (line.inode == result.inode && line.device == device && line.start < result.imageStart) {
      result.imageStart = line.start;
    }
  }
  return result;
}

// Gives 0 when stat fails, which cannot equal the inode of a mapping that was found.
unsigned long InodeOf(const char* path) {
  struct stat status {};
  return stat(path, &status) == 0 ? static_cast<unsigned long>(status.st_ino) : 0;
}

// The file a path names in the target's file tree. Under qemu-user the target's loader names a
// library by its path there (/lib/libc.so.6), which the emulator maps from its -L directory;
// where the emulator does not translate the path for stat (qemu-arm), it lies in that directory.
unsigned long InodeInTheTargetTree(const char* path) {
#ifdef CURVES_TEST_SYSROOT
  if (const unsigned long inode = InodeOf((std::string(CURVES_TEST_SYSROOT) + path).c_str())) {
    return inode;
  }
#endif
  return InodeOf(path);
}

const char* FileNameOf(const char* path) {
  const char* last = std::strrchr(path, PathSeparator());
  return last != nullptr ? last + 1 : path;
}

// Kept out of line so that the function has code of its own at the address being looked up.
[[gnu::noinline]] int FunctionOfTheTestProgram(int x) { return x * 3 + 1; }

// Goes through an integer because C++ does not guarantee a direct cast from a function pointer to
// an object pointer.
const void* AddressOf(int (*function)(int)) {
  return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(function));
}

TEST(FindModule, FunctionOfTheExecutableGivesItsPathAndLoadAddress) {
  const void* address = AddressOf(FunctionOfTheTestProgram);
  char path[ModulePathCapacity];
  std::uintptr_t base = 0;
  ASSERT_TRUE(FindModule(address, path, ModulePathCapacity, &base));
  EXPECT_STREQ(FileNameOf(path), "test_platform");
  EXPECT_EQ(path[0], '/') << path;

  Mapping mapping = MappingOf(reinterpret_cast<std::uintptr_t>(address));
  ASSERT_TRUE(mapping.found);
  EXPECT_EQ(InodeOf(path), mapping.inode) << path << " versus " << mapping.path;
  EXPECT_EQ(base, mapping.imageStart);
}

TEST(FindModule, FunctionOfTheCLibraryGivesTheLibrary) {
  // Looked up by name, so that this program holds no stub of its own for it.
  const void* address = dlsym(RTLD_DEFAULT, "strverscmp");
  if (address == nullptr) GTEST_SKIP() << "the C library has no strverscmp here";
  char path[ModulePathCapacity];
  std::uintptr_t base = 0;
  ASSERT_TRUE(FindModule(address, path, ModulePathCapacity, &base));
  EXPECT_EQ(std::strncmp(FileNameOf(path), "libc", 4), 0) << path;

  Mapping mapping = MappingOf(reinterpret_cast<std::uintptr_t>(address));
  ASSERT_TRUE(mapping.found);
  EXPECT_EQ(InodeInTheTargetTree(path), mapping.inode) << path << " versus " << mapping.path;
  EXPECT_EQ(base, mapping.imageStart);
}

TEST(ExecutablePath, NamesTheRunningProgram) {
  char path[ModulePathCapacity];
  ExecutablePath(path, ModulePathCapacity);
  EXPECT_STREQ(FileNameOf(path), "test_platform");
#ifdef CURVES_TEST_UNDER_QEMU
  GTEST_SKIP() << "under qemu-user, readlink of /proc/self/exe names the program but stat of it "
                  "finds the emulator: the inodes cannot agree";
#endif
  EXPECT_EQ(InodeOf(path), InodeOf("/proc/self/exe"));
}

}  // namespace
}  // namespace curves::platform

#endif  // _WIN32
