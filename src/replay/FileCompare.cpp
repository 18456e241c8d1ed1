#include "replay/FileCompare.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace curves::replay {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File Open(const std::filesystem::path& path) {
  File file(std::fopen(path.string().c_str(), "rb"));
  if (!file) throw std::runtime_error("cannot open " + path.string());
  return file;
}

constexpr std::size_t BlockSize = 64 * 1024;

// Fills `buffer` as far as the file allows; fewer bytes only at its end.
std::size_t ReadBlock(std::FILE* file, char* buffer, const std::filesystem::path& path) {
  std::size_t total = 0;
  while (total < BlockSize) {
    std::size_t n = std::fread(buffer + total, 1, BlockSize - total, file);
    if (n == 0) break;
    total += n;
  }
  if (std::ferror(file)) throw std::runtime_error("cannot read " + path.string());
  return total;
}

// The offset of the first differing byte, or nothing.
std::optional<uint64_t> FirstDifference(const std::filesystem::path& first,
                                        const std::filesystem::path& second) {
  File a = Open(first);
  File b = Open(second);
  // Not zero-filled: every byte compared has been read first. (new[] without an initialiser:
  // libc++ 14 has no make_unique_for_overwrite.)
  std::unique_ptr<char[]> bufferA(new char[BlockSize]);
  std::unique_ptr<char[]> bufferB(new char[BlockSize]);
  uint64_t offset = 0;
  for (;;) {
    std::size_t na = ReadBlock(a.get(), bufferA.get(), first);
    std::size_t nb = ReadBlock(b.get(), bufferB.get(), second);
    std::size_t common = na < nb ? na : nb;
    if (std::memcmp(bufferA.get(), bufferB.get(), common) != 0) {
      std::size_t i = 0;
      while (bufferA[i] == bufferB[i]) ++i;
      return offset + i;
    }
    if (na != nb) return offset + common;
    if (na == 0) return std::nullopt;
    offset += na;
  }
}

// The line that holds byte `offset`: its number, the offset at which it starts and its bytes
// with the line feed if it has one (cut at ReportedLineLimit); no bytes when the file ends
// before that line.
struct LineAt {
  int64_t number = 1;
  uint64_t start = 0;
  std::optional<std::string> bytes;
  bool cut = false;
};

LineAt FindLine(const std::filesystem::path& path, uint64_t offset) {
  File file = Open(path);
  LineAt line;
  std::string bytes;
  uint64_t position = 0;
  bool any = false;
  int c = 0;
  auto keep = [&](int byte) {
    any = true;
    if (bytes.size() < ReportedLineLimit)
      bytes += static_cast<char>(byte);
    else
      line.cut = true;
  };
  while (position < offset && (c = std::fgetc(file.get())) != EOF) {
    ++position;
    if (c == '\n') {
      ++line.number;
      line.start = position;
      bytes.clear();
      any = false;
      line.cut = false;
    } else {
      keep(c);
    }
  }
  while ((c = std::fgetc(file.get())) != EOF) {
    keep(c);
    if (c == '\n') break;
  }
  if (any) line.bytes = std::move(bytes);
  return line;
}

// A line's text for a report: without its CR LF or LF, or with the ends spelled out.
std::optional<std::string> LineText(const LineAt& line, bool spellEnds) {
  if (!line.bytes) return std::nullopt;
  std::string text = *line.bytes;
  if (spellEnds) {
    std::string spelled;
    for (char c : text) {
      if (c == '\r')
        spelled += "\\r";
      else if (c == '\n')
        spelled += "\\n";
      else
        spelled += c;
    }
    text = std::move(spelled);
  } else {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
  }
  if (line.cut) text += "...";
  return text;
}

}  // namespace

std::optional<FileDifference> CompareFiles(const std::filesystem::path& first,
                                           const std::filesystem::path& second) {
  std::optional<uint64_t> offset = FirstDifference(first, second);
  if (!offset) return std::nullopt;
  LineAt a = FindLine(first, *offset);
  LineAt b = FindLine(second, *offset);
  FileDifference difference;
  difference.line = a.number;
  difference.column = static_cast<std::size_t>(*offset - a.start);
  difference.first = LineText(a, false);
  difference.second = LineText(b, false);
  // Lines that read alike differ in their ends (CR LF against LF, or no end on the last line):
  // those are shown then.
  if (difference.first && difference.second && *difference.first == *difference.second) {
    difference.first = LineText(a, true);
    difference.second = LineText(b, true);
  }
  return difference;
}

}  // namespace curves::replay
