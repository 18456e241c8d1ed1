#pragma once
// A directory of the test's own in the system's temporary directory, named after the process
// and the test so that tests run at the same time do not meet, removed with everything in it
// at the end of the scope; and the few file calls the platform tests make through the native
// layer.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/FileCalls.h"

namespace curves::testing {

class TempDirectory {
 public:
  TempDirectory() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("curves-") + (test != nullptr ? test->name() : "test") + "-" +
                       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    path_ = (std::filesystem::temp_directory_path() / name).string();
    std::filesystem::create_directories(path_);
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  std::string operator/(const std::string& name) const {
    return (std::filesystem::path(path_) / name).string();
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline const platform::FileCalls& Native() { return platform::NativeFileCalls(); }

// A handle and the result of the call that gave it.
struct Opened {
  platform::Handle handle;
  int32_t code;
};

inline Opened OpenToRead(const std::string& path) {
  Opened opened{platform::NoHandle, 0};
  opened.code = Native().OpenToRead(path.c_str(), &opened.handle);
  return opened;
}
inline Opened CreateToWrite(const std::string& path) {
  Opened opened{platform::NoHandle, 0};
  opened.code = Native().CreateToWrite(path.c_str(), &opened.handle);
  return opened;
}

inline int32_t Write(platform::Handle handle, const std::string& bytes) {
  return Native().Write(handle, reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int32_t>(bytes.size()));
}

// Reads the handle to its end in requests of `request` bytes; checks each result.
inline std::string ReadToEnd(platform::Handle handle, int32_t request) {
  std::string got;
  std::string buffer(static_cast<std::size_t>(request), '\0');
  for (int calls = 0; calls < 100000; ++calls) {
    int32_t n = -1;
    auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
    EXPECT_EQ(Native().Read(handle, bytes, request, &n), 0);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, request);
    if (n <= 0) break;
    got.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return got;
}

}  // namespace curves::testing
