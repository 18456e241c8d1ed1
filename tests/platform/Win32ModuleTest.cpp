// Loaded images on Windows, checked against the image headers the loader mapped: an image
// begins with "MZ", its PE header names the size of the whole image.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/Module.h"
#include "runtime/FailureReport.h"

// The import slot of the C library's strlen: filled by the loader with its address inside the
// system's C runtime library, an image other than this program. 32-bit x86 decorates a C name
// with a leading underscore, x86-64 does not.
#if defined(_WIN64)
extern "C" const void* const ImportedStrlen __asm__("__imp_strlen");
#else
extern "C" const void* const ImportedStrlen __asm__("__imp__strlen");
#endif

namespace curves::platform {
namespace {

[[gnu::noinline]] int FunctionOfTheTestProgram(int x) { return x * 3 + 1; }

const void* AddressOf(int (*function)(int)) {
  return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(function));
}

uint32_t Read32(std::uintptr_t address) {
  uint32_t value;
  std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof value);
  return value;
}

// The size of the image mapped at `base`, or 0 when no image begins there.
uint32_t ImageSizeAt(std::uintptr_t base) {
  if (std::memcmp(reinterpret_cast<const void*>(base), "MZ", 2) != 0) return 0;
  std::uintptr_t pe = base + Read32(base + 0x3C);
  if (std::memcmp(reinterpret_cast<const void*>(pe), "PE\0\0", 4) != 0) return 0;
  return Read32(pe + 24 + 56);  // SizeOfImage in the optional header
}

std::string FileNameOf(const char* path) {
  const char* last = std::strrchr(path, PathSeparator());
  std::string name = last != nullptr ? last + 1 : path;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

struct Found {
  bool ok;
  char path[ModulePathCapacity];
  std::uintptr_t base;
};

Found Find(const void* address) {
  Found found{};
  found.ok = FindModule(address, found.path, ModulePathCapacity, &found.base);
  return found;
}

TEST(Win32FindModule, AddressesInImagesGiveTheImagePathAndLoadAddress) {
  struct ImageCase {
    const char* what;
    const void* address;
    const char* fileName;  // lower case; nullptr: some other image
  };
  const ImageCase cases[] = {
      {"function of the program", AddressOf(FunctionOfTheTestProgram), "test_platform.exe"},
      {"function of the C runtime library", ImportedStrlen, nullptr},
  };
  char executable[ModulePathCapacity];
  ExecutablePath(executable, ModulePathCapacity);
  for (const ImageCase& c : cases) {
    Found found = Find(c.address);
    ASSERT_TRUE(found.ok) << c.what;
    std::string name = FileNameOf(found.path);
    if (c.fileName != nullptr) {
      EXPECT_EQ(name, c.fileName) << c.what;
      EXPECT_STREQ(found.path, executable) << c.what;
    } else {
      EXPECT_NE(name, "test_platform.exe") << c.what;
      EXPECT_NE(name.find(".dll"), std::string::npos) << c.what << ": " << found.path;
    }
    // A full path with a drive: "X:\...".
    EXPECT_EQ(std::string(found.path).substr(1, 2), ":\\") << found.path;
    uint32_t size = ImageSizeAt(found.base);
    ASSERT_NE(size, 0u) << c.what << ": no image begins at the base given";
    std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(c.address) - found.base;
    EXPECT_GT(offset, 0u) << c.what;
    EXPECT_LT(offset, size) << c.what;
  }
  EXPECT_NE(Find(cases[0].address).base, Find(cases[1].address).base);
}

TEST(Win32ExecutablePath, NamesTheRunningProgramAfterTheLastBackslash) {
  char path[ModulePathCapacity];
  ExecutablePath(path, ModulePathCapacity);
  EXPECT_EQ(PathSeparator(), '\\');
  EXPECT_EQ(FileNameOf(path), "test_platform.exe") << path;
}

}  // namespace
}  // namespace curves::platform

#endif  // _WIN32
