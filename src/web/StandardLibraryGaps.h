#pragma once
// What the C++ library of Debian's emscripten (3.1.6) lacks of C++20 and the program uses,
// filled from the compiler's built-ins. The web build puts this before every source (-include),
// so no source of the library changes for it; a newer library that has them makes it empty.

#include <bit>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
                is_trivially_copyable_v<From>);
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
