#include "grid/GridSearch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "runtime/Assert.h"
#include "runtime/ExtendedFormat.h"

namespace curves {

namespace {

// A key for every double but NaN with a < b exactly when key(a) < key(b), but for the zeros:
// -0 lies one key below +0. The sign bit flipped on positives and all bits flipped on
// negatives put the bit patterns in the order of the values. The index holds no -0 (its
// distinct values take +0 for it), so a query of -0 finds the values below it in buckets
// before its own and +0, which is not below it, in its own or later: the answer is the same.
uint64_t OrderKey(double x) {
  CURVES_ASSERT(!std::isnan(x));
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const auto negative = static_cast<uint64_t>(static_cast<int64_t>(bits) >> 63);
  return bits ^ (negative | Real64Format::SignBit);
}

constexpr int BinadeShift = Real64Format::FractionBits;  // the key's top 12 bits: its binade
constexpr int BinadeBits = 64 - BinadeShift;
constexpr int BinadeEntryShift = 8;
constexpr uint32_t BinadeShiftMask = 0xFF;

// The bucket of a key in its binade of 2^logBuckets buckets (1 to 11 bits): its low 52 bits,
// moved to the top and shifted down by the binade's shift (64 - logBuckets). Two shifts, no
// mask; every binade has two buckets or more, as a shift of 64 is not one.
int32_t BinadeBucket(uint64_t key, uint32_t shift) {
  return static_cast<int32_t>((key << BinadeBits) >> shift);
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
// In the high half of an entry: a bucket of two values or more without a node below, searched
// by bisection. 0 there is a bucket of one value or none, a node id (1 ..) the node below.
constexpr GridIndexEntry EntryBisect = 0xFFFF;
static_assert(GridIndexNodes < EntryBisect);

// The high half of the entry of a bucket that holds distinct[first..end - 1] (two values or
// more): a node of its own at `depth`, while depth and room last, else EntryBisect.
GridIndexEntry BelowBucket(RunningMaximum& out, int32_t first, int32_t end, int32_t depth);

// A node over distinct[first..end - 1] (two values or more) with `buckets`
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
    if (count < 2) continue;
    entry[b] |= BelowBucket(out, start, stop, depth + 1) << EntryNodeShift;
  }
  return id;
}

GridIndexEntry BelowBucket(RunningMaximum& out, int32_t first, int32_t end, int32_t depth) {
  const int32_t buckets = ChildBuckets(end - first);
  if (depth < GridIndexDepth && out.nodeCount < GridIndexNodes &&
      out.entryCount + buckets + 1 <= GridIndexEntries) {
    return static_cast<GridIndexEntry>(BuildNode(out, first, end, buckets, depth));
  }
  return EntryBisect;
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
  // Every key has its bucket: below the lowest value and above the highest ones too, whose
  // entries give slot 0 (not below x: index 1) or the +inf after the last (index 1000).
  const uint64_t key = OrderKey(x);
  counter.Level();
  const uint32_t binade = running.binades[key >> BinadeShift];
  int32_t at = static_cast<int32_t>(binade >> BinadeEntryShift) +
               BinadeBucket(key, binade & BinadeShiftMask);
  GridIndexEntry entry = running.entries[at];
  const double* values = running.distinct;
  // The bucket of one value first, the common case: its first test decides, where testing for
  // a node first put a second test before the answer (see the benchmark).
  for (;;) {
    if (entry <= EntrySlotMask) [[likely]] {  // no node, no bisection
      // One value in the bucket of x, or none: the value of the entry is the bucket's, or the
      // first after it (above x, the sentinel at the end being +inf). One comparison decides.
      const auto slot = static_cast<int32_t>(entry);
      counter.Probe();
      return running.firstIndex[slot + (values[slot] < x ? 1 : 0)];
    }
    const GridIndexEntry below = entry >> EntryNodeShift;
    if (below == EntryBisect) break;
    counter.Level();
    const GridIndexNode& node = running.nodes[below];
    at = node.firstEntry + BucketOf(node, key);
    entry = running.entries[at];
  }
  auto first = static_cast<int32_t>(entry & EntrySlotMask);
  int32_t count = static_cast<int32_t>(running.entries[at + 1] & EntrySlotMask) - first;
  // Bisection for the first value of first .. first + count - 1 not below x, else first +
  // count. Invariant: the value sought lies in first .. first + count. A probe below x moves
  // `first` past it (the values ascend, so every one up to the probe is below x); a probe not
  // below x keeps the value sought at or before the probe.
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

// The buckets of the binade that holds distinct[first..end - 1] (one value or more): entry b
// the first value whose bucket is b or more, `end` after the last; below each bucket of two
// values or more a node, while room lasts.
void BuildBinade(RunningMaximum& out, uint64_t binade, int32_t first, int32_t end) {
  const int32_t count = end - first;
  int32_t logBuckets = 1;
  while ((1 << logBuckets) < 2 * count) ++logBuckets;
  const int32_t buckets = 1 << logBuckets;
  const auto shift = static_cast<uint32_t>(64 - logBuckets);
  const int32_t firstEntry = out.entryCount;
  out.entryCount += buckets + 1;
  // Fewer than 4c for c values, which leaves room for the nodes (GridSearch.h).
  CURVES_ASSERT(out.entryCount <= GridIndexEntries);
  out.binades[binade] =
      (static_cast<uint32_t>(firstEntry) << BinadeEntryShift) | shift;
  GridIndexEntry* entry = out.entries + firstEntry;
  int32_t filled = 0;
  // The values of one bucket are consecutive: a run of two or more, once it ends, gets its node
  // (walking the values rather than the buckets, and the empty binades filled at once: the
  // build's work follows the values, not the buckets).
  int32_t runFirst = first;
  int32_t runBucket = -1;
  for (int32_t slot = first; slot <= end; ++slot) {
    const int32_t bucket =
        slot < end ? BinadeBucket(OrderKey(out.distinct[slot]), shift) : buckets;
    if (bucket != runBucket) {
      if (slot - runFirst >= 2) {
        entry[runBucket] |= BelowBucket(out, runFirst, slot, 1) << EntryNodeShift;
      }
      runFirst = slot;
      runBucket = bucket;
    }
    while (filled <= bucket) entry[filled++] = static_cast<GridIndexEntry>(slot);
  }
}

}  // namespace

void BuildRunningMaximum(std::span<const double, GridSearchSize> column, RunningMaximum& out) {
  // M grows only where a value exceeds every one before it; only comparisons decide, so which
  // zero a tie of +0 and -0 keeps makes no difference, and a zero is kept as +0 (OrderKey).
  int32_t count = 0;
  for (std::size_t i = 0; i < column.size(); ++i) {
    if (count == 0 || column[i] > out.distinct[count - 1]) {
      out.distinct[count] = column[i] == 0 ? 0.0 : column[i];
      out.firstIndex[count] = static_cast<int16_t>(i + 1);
      ++count;
    }
  }
  out.firstIndex[count] = GridSearchSize;
  out.distinct[count] = std::numeric_limits<double>::infinity();  // above every query
  out.nodeCount = 1;
  out.entryCount = 0;

  // The values' binades ascend: each run of values in one binade gets its buckets, each run of
  // empty binades one entry, the first value after it.
  uint64_t binade = 0;
  for (int32_t first = 0; first <= count;) {
    const uint64_t next =
        first < count ? OrderKey(out.distinct[first]) >> BinadeShift : GridBinades;
    if (binade < next) {
      // Two buckets alike, the first value after the run of empty binades.
      const int32_t gap = out.entryCount;
      out.entryCount += 2;
      out.entries[gap] = static_cast<GridIndexEntry>(first);
      out.entries[gap + 1] = static_cast<GridIndexEntry>(first);
      const uint32_t empty = (static_cast<uint32_t>(gap) << BinadeEntryShift) | (64 - 1);
      std::fill(out.binades + binade, out.binades + next, empty);
    }
    if (first == count) break;
    int32_t end = first + 1;
    while (end < count && OrderKey(out.distinct[end]) >> BinadeShift == next) ++end;
    BuildBinade(out, next, first, end);
    binade = next + 1;
    first = end;
  }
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
