#include "check/SourceText.h"

#include <fstream>
#include <iterator>

namespace curves::check {

namespace {

constexpr unsigned char EndMarker = 26;
constexpr unsigned char LastBlank = 32;
constexpr int64_t ShownLimit = 40;

bool IsTokenByte(unsigned char b) { return b > LastBlank; }

}  // namespace

SourceText::SourceText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Place SourceText::PlaceOf(int64_t offset) const {
  Place place{1, 1};
  int64_t lineStart = 0;
  const int64_t size = static_cast<int64_t>(bytes_.size());
  for (int64_t i = 0; i < offset && i < size; ++i) {
    unsigned char b = static_cast<unsigned char>(bytes_[static_cast<std::size_t>(i)]);
    if (b == '\r' && i + 1 < size && bytes_[static_cast<std::size_t>(i + 1)] == '\n') ++i;
    if (b == '\r' || b == '\n') {
      ++place.line;
      lineStart = i + 1;
    }
  }
  place.column = offset - lineStart + 1;
  return place;
}

int64_t SourceText::TokenStartBefore(int64_t end) const {
  int64_t start = end;
  while (start > 0 && start <= static_cast<int64_t>(bytes_.size())) {
    unsigned char b = static_cast<unsigned char>(bytes_[static_cast<std::size_t>(start - 1)]);
    if (!IsTokenByte(b) || b == EndMarker) break;
    --start;
  }
  return start;
}

int64_t SourceText::TokenLength(int64_t start) const {
  int64_t end = start;
  while (end < static_cast<int64_t>(bytes_.size())) {
    unsigned char b = static_cast<unsigned char>(bytes_[static_cast<std::size_t>(end)]);
    if (!IsTokenByte(b) || b == EndMarker) break;
    ++end;
  }
  return end - start;
}

std::string SourceText::Shown(int64_t start) const {
  const int64_t length = TokenLength(start);
  std::string shown = "\"";
  for (int64_t i = start; i < start + length && i < start + ShownLimit; ++i) {
    unsigned char b = static_cast<unsigned char>(bytes_[static_cast<std::size_t>(i)]);
    if (b < 127 && b != '"' && b != '\\') {
      shown += static_cast<char>(b);
    } else {
      static constexpr char Hex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += Hex[b >> 4];
      shown += Hex[b & 15];
    }
  }
  if (length > ShownLimit) shown += "...";
  return shown + "\"";
}

int64_t SourceText::NextTokenByte(int64_t offset, bool toEndOfData) const {
  for (int64_t i = offset; i < static_cast<int64_t>(bytes_.size()); ++i) {
    unsigned char b = static_cast<unsigned char>(bytes_[static_cast<std::size_t>(i)]);
    if (b == EndMarker) return -1;
    if (!toEndOfData && (b == '\r' || b == '\n')) return -1;
    if (IsTokenByte(b)) return i;
  }
  return -1;
}

bool SourceText::IsEndMarkerAt(int64_t offset) const {
  return offset >= 0 && offset < static_cast<int64_t>(bytes_.size()) &&
         static_cast<unsigned char>(bytes_[static_cast<std::size_t>(offset)]) == EndMarker;
}

}  // namespace curves::check
