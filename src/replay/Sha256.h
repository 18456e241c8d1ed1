#pragma once
// SHA-256 of a file's bytes, by which the reports of shards tell whether they ran one program.

#include <string>

namespace curves::replay {

// 64 lowercase hexadecimal digits; "" when the file cannot be read.
// Example: the empty file gives e3b0c442...b855.
std::string FileSha256(const std::string& path);

// The same of bytes in memory.
std::string Sha256(const std::string& bytes);

}  // namespace curves::replay
