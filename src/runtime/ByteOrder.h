#pragma once
// Words read from and written to bytes lowest byte first, whatever the machine's order. The
// digit scans and forms work on the bytes of a word in text order, the first byte lowest
// (a run of digits ends at the lowest marked byte, the first digit of a form is its lowest
// byte): on a little-endian machine a load or store is the copy alone, the swap compiled away;
// on a big-endian one the copy and one byte swap (one instruction where the machine has a
// load or store that reverses, as s390x and POWER do).
// Example: LoadLittle16 of the bytes 13, 10 (CR LF) is 13 | 10 << 8 on every machine.

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "runtime/Compiler.h"

namespace curves {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "a mixed byte order is not supported");

// The word with its bytes in the reverse order (std::byteswap is C++23).
template <typename Word>
constexpr Word ReverseBytes(Word value) {
  static_assert(std::is_unsigned_v<Word>);
  if constexpr (sizeof(Word) == 1) {
    return value;
  } else if constexpr (sizeof(Word) == 2) {
    return __builtin_bswap16(value);
  } else if constexpr (sizeof(Word) == 4) {
    return __builtin_bswap32(value);
  } else {
    static_assert(sizeof(Word) == 8);
    return __builtin_bswap64(value);
  }
}

// The word whose bytes in memory, first to last, are those of `value` from lowest to highest:
// itself on a little-endian machine.
template <typename Word>
constexpr Word AsLittleEndian(Word value) {
  if constexpr (std::endian::native == std::endian::little) {
    return value;
  } else {
    return ReverseBytes(value);
  }
}

// The sizeof(Word) bytes at p as a word, p[0] lowest.
template <typename Word>
inline Word LoadLittle(const void* p) {
  Word word;
  std::memcpy(&word, p, sizeof word);
  return AsLittleEndian(word);
}

// The bytes of `word` to p, lowest first; the first `count` of them only (at most all).
template <typename Word>
inline void StoreLittle(void* p, Word word, std::size_t count = sizeof(Word)) {
  const Word bytes = AsLittleEndian(word);
  std::memcpy(p, &bytes, count);
}

}  // namespace curves
