#pragma once
// A fixed share of an archive's data sets, for splitting one archive over several machines.
// A data set's shard follows from its path under its DIR alone, so every machine that sees the
// same archive (wherever it is mounted) takes the same share, and the N shards together take
// every data set exactly once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace curves::replay {

struct Shard {
  uint32_t index = 1;  // K, from 1
  uint32_t count = 1;  // N
};

// "K/N" with 1 <= K <= N (decimal, no sign or blanks); nothing for any other text.
std::optional<Shard> ParseShard(std::string_view text);

// 64-bit FNV-1a of the bytes: the same on every machine and build.
uint64_t StableHash(std::string_view bytes);

// The shard K of `count` that the data set at `relative` (its way down from its DIR, with "/")
// lies in.
uint32_t ShardOf(std::string_view relative, uint32_t count);

// The shard as reports and notes name it: "K/N".
std::string ShardName(uint32_t index, uint32_t count);

// True when the data set at `relative` (its way down from its DIR, with "/") is in `shard`.
bool InShard(std::string_view relative, Shard shard);

}  // namespace curves::replay
