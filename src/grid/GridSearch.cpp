#include "grid/GridSearch.h"

#include <bit>
#include <cmath>

#include "runtime/Assert.h"

namespace curves {

namespace {

// A key for every double but NaN with a < b exactly when key(a) < key(b), and equal keys for
// equal values: -0 is taken as +0 first; then the sign bit flipped on positives and all bits
// flipped on negatives put the bit patterns in the order of the values.
uint64_t OrderKey(double x) {
  CURVES_ASSERT(!std::isnan(x));
  uint64_t bits = std::bit_cast<uint64_t>(x);
  if ((bits << 1) == 0) bits = 0;
  constexpr uint64_t SignBit = uint64_t{1} << 63;
  return (bits & SignBit) != 0 ? ~bits : bits | SignBit;
}

// The bucket of a key in a node: the first at or below the node's lowest key, the last above
// its range. It never decreases as the key grows, which is all the search needs of it.
int32_t BucketOf(const GridIndexNode& node, uint64_t key) {
  if (key <= node.lowestKey) return 0;
  const uint64_t bucket = (key - node.lowestKey) >> node.shift;
  const auto last = static_cast<uint64_t>(node.lastBucket);
  return static_cast<int32_t>(bucket < last ? bucket : last);
}

// Buckets for a node below the root: at least two per value it splits.
int32_t ChildBuckets(int32_t count) {
  int32_t buckets = 4;
  while (buckets < 2 * count) buckets *= 2;
  return buckets;
}

constexpr int EntryNodeShift = 16;
constexpr GridIndexEntry EntrySlotMask = 0xFFFF;

// A node over distinct[first..end - 1] (two values or more, or the root) with `buckets`
// buckets, and below it a node for every bucket that holds two values or more, while depth
// and room last. The shift is the smallest that leaves the keys' span in fewer than `buckets`
// buckets, so the first and last value never share one: each node below holds fewer values.
int32_t BuildNode(RunningMaximum& out, int32_t first, int32_t end, int32_t buckets,
                  int32_t depth) {
  const int32_t id = out.nodeCount++;
  GridIndexNode& node = out.nodes[id];
  node.lowestKey = OrderKey(out.distinct[first]);
  const uint64_t span = OrderKey(out.distinct[end - 1]) - node.lowestKey;
  int32_t shift = 0;
  while ((span >> shift) >= static_cast<uint64_t>(buckets)) ++shift;
  node.shift = shift;
  node.lastBucket = buckets - 1;
  node.firstEntry = out.entryCount;
  out.entryCount += buckets + 1;

  // Entry b: the first value whose bucket is b or more; `end` where none is. An x in bucket b
  // then lies above every value before that slot and not above the one of entry b + 1.
  GridIndexEntry* entry = out.entries + node.firstEntry;
  int32_t filled = 0;  // entries 0 .. filled - 1 are set
  for (int32_t slot = first; slot < end; ++slot) {
    const int32_t bucket = BucketOf(node, OrderKey(out.distinct[slot]));
    while (filled <= bucket) entry[filled++] = static_cast<GridIndexEntry>(slot);
  }
  while (filled <= buckets) entry[filled++] = static_cast<GridIndexEntry>(end);

  for (int32_t b = 0; b < buckets; ++b) {
    const auto start = static_cast<int32_t>(entry[b] & EntrySlotMask);
    const auto stop = static_cast<int32_t>(entry[b + 1] & EntrySlotMask);
    const int32_t count = stop - start;
    if (count < 2 || depth + 1 >= GridIndexDepth) continue;
    const int32_t below = ChildBuckets(count);
    if (out.nodeCount == GridIndexNodes || out.entryCount + below + 1 > GridIndexEntries) continue;
    const int32_t child = BuildNode(out, start, stop, below, depth + 1);
    entry[b] |= static_cast<GridIndexEntry>(child) << EntryNodeShift;
  }
  return id;
}

struct NoCount {
  void Level() {}
  void Probe() {}
};

struct Count {
  int32_t& levels;
  int32_t& probes;
  void Level() { ++levels; }
  void Probe() { ++probes; }
};

template <class Counter>
int32_t Search(const RunningMaximum& running, double x, Counter counter) {
  // At or below M[1] the scan stops at 1; above M[1000] at 1000. In between the first value
  // not below x is one of distinct[0..distinctCount - 1], in the bucket of x or the first
  // value after it; and the root's bucket of x needs no bounds, as its key lies in the range.
  const uint64_t key = OrderKey(x);
  const GridIndexNode& root = running.nodes[0];
  if (key <= root.lowestKey) return 1;
  if (key > running.highestKey) return GridSearchSize;
  counter.Level();
  int32_t at = static_cast<int32_t>((key - root.lowestKey) >> root.shift);
  // The key lies in the root's range (above): its bucket is one of the root's.
  CURVES_ASSERT(at >= 0 && at <= root.lastBucket);
  GridIndexEntry entry = running.entries[at];
  while ((entry >> EntryNodeShift) != 0) {
    counter.Level();
    const GridIndexNode& node = running.nodes[entry >> EntryNodeShift];
    at = node.firstEntry + BucketOf(node, key);
    entry = running.entries[at];
  }
  auto first = static_cast<int32_t>(entry & EntrySlotMask);
  int32_t count = static_cast<int32_t>(running.entries[at + 1] & EntrySlotMask) - first;
  // Bisection for the first value of first .. first + count - 1 not below x, else first +
  // count. Invariant: the value sought lies in first .. first + count. A probe below x moves
  // `first` past it (the values ascend, so every one up to the probe is below x); a probe not
  // below x keeps the value sought at or before the probe.
  const double* values = running.distinct;
  while (count > 0) {
    const int32_t half = count / 2;
    counter.Probe();
    if (values[first + half] < x) {
      first += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return running.firstIndex[first];
}

}  // namespace

void BuildRunningMaximum(std::span<const double, GridSearchSize> column, RunningMaximum& out) {
  // M grows only where a value exceeds every one before it; only comparisons decide, so which
  // zero a tie of +0 and -0 keeps makes no difference.
  int32_t count = 0;
  for (std::size_t i = 0; i < column.size(); ++i) {
    if (count == 0 || column[i] > out.distinct[count - 1]) {
      out.distinct[count] = column[i];
      out.firstIndex[count] = static_cast<int16_t>(i + 1);
      ++count;
    }
  }
  out.firstIndex[count] = GridSearchSize;
  out.distinctCount = count;
  out.highestKey = OrderKey(out.distinct[count - 1]);
  out.nodeCount = 0;
  out.entryCount = 0;
  BuildNode(out, 0, count, GridRootBuckets, 0);
}

int32_t UpwardScanIndex(const RunningMaximum& running, double x) {
  return Search(running, x, NoCount{});
}

int32_t UpwardScanIndexCounted(const RunningMaximum& running, double x, int32_t& levels,
                               int32_t& probes) {
  levels = 0;
  probes = 0;
  return Search(running, x, Count{levels, probes});
}

}  // namespace curves
