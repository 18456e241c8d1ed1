#pragma once
// A fixed array indexed 1..N, the indexing of every table of the run. An index outside that
// range is a defect of the program, not of the data, and stops the process at once rather
// than touching a neighbouring field.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace curves {

template <typename T, int32_t N>
class OneBasedArray {
 public:
  static constexpr int32_t Size = N;

  T& operator[](int32_t i) { return items_[Slot(i)]; }
  const T& operator[](int32_t i) const { return items_[Slot(i)]; }

  // Entry 1 onwards, for code that walks the whole array at once.
  T* Data() { return items_; }
  const T* Data() const { return items_; }

 private:
  static std::size_t Slot(int32_t i) {
    if (i < 1 || i > N) [[unlikely]] std::abort();
    return static_cast<std::size_t>(i - 1);
  }
  T items_[static_cast<std::size_t>(N)];
};

}  // namespace curves
