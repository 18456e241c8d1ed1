/*
 * Assigns data sets to shards by hashing their relative paths, so separate runs given the same N
 * agree on the split without sharing a list.
 */
#include "replay/Shard.h"

namespace curves::replay {

namespace {

std::optional<uint32_t> ParseCount(std::string_view text) {
  // Nine digits reach at most 999999999, which fits uint32_t.
  if (text.empty() || text.size() > 9) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value;
}

}  // namespace

std::optional<Shard> ParseShard(std::string_view text) {
  std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::optional<uint32_t> k = ParseCount(text.substr(0, slash));
  std::optional<uint32_t> n = ParseCount(text.substr(slash + 1));
  // Shards count from 1, so 0/4 and 5/4 are refused, and N is never 0.
  if (!k || !n || *k < 1 || *k > *n) return std::nullopt;
  return Shard{*k, *n};
}

uint64_t StableHash(std::string_view bytes) {
  uint64_t hash = 14695981039346656037u;
  for (char c : bytes) {
    // The cast gives the same hash whether char is signed or not.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211u;
  }
  return hash;
}

uint32_t ShardOf(std::string_view relative, uint32_t count) {
  // Remainders 0 to count - 1 become 1 to count; `count` must not be 0.
  return static_cast<uint32_t>(StableHash(relative) % count) + 1;
}

std::string ShardName(uint32_t index, uint32_t count) {
  return std::to_string(index) + "/" + std::to_string(count);
}

bool InShard(std::string_view relative, Shard shard) {
  return ShardOf(relative, shard.count) == shard.index;
}

}  // namespace curves::replay
