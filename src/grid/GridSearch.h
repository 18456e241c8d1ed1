#pragma once
// The upward scan of the grid lookups, in about one comparison: the scan starts at j = 1 and
// moves up while x > GridX[j] and j < 1000, so it stops at the first j in 1..999 with
// GridX[j] >= x, or at 1000. With the running maximum M[j] = max(GridX[1..j]), some i <= j has
// GridX[i] >= x exactly when M[j] >= x; and M never decreases, so the scan stops at the first j
// with M[j] >= x (1000 when there is none; M[1000] >= x changes nothing there). Only the values
// that M takes matter, each with the first j where it takes it: a search over those distinct
// values, ascending strictly, gives the scan's index for any grid, ascending or not: ties,
// dips, descending runs, constants, infinities and zeros of either sign (comparisons are exact
// and -0 == +0). NaN must not occur in the grid or as a query.
//
// Works on plain arrays: `column` holds GridX[1..1000] as column[0..999], and indices given and
// returned are 1-based, as the grid's are.

#include <cstdint>
#include <span>

namespace curves {

inline constexpr int32_t GridSearchSize = 1000;

// The doubles map in order onto 64-bit keys: the sign bit flipped on positives, all bits
// flipped on negatives. The top 12 bits of a key then name its binade (sign and exponent), the
// low 52 bits are linear in the value within it. The first level of the index is a table over
// all 4096 binades: each binade that holds c distinct values is cut into 2^k >= 2c equal
// buckets of its low bits (k >= 1), one that holds none into two alike. So an even grid
// or a log-spaced one, or one through zero, finds nearly every value alone in its bucket at
// once, with no bound tested; a bucket that a clustered grid crowds has a node below it. (On
// wide-through-zero, where a root over the keys' whole span gave about 4 buckets a binade and
// a node below nearly every query, this halved the work of a query; see the benchmark.)
//
// A node below splits the values of one bucket: their keys from the node's lowest up cut into
// buckets of 2^shift keys, clamped at both ends. All integer steps: the bucket of a value is
// the same in the build and in every lookup, on every unit.
struct GridIndexNode {
  uint64_t lowestKey;
  int32_t shift;
  int32_t lastBucket;  // bucket count - 1
  int32_t firstEntry;  // of the node's buckets in `entries`; lastBucket + 2 of them
};

inline constexpr int32_t GridBinades = 4096;
// Room for the buckets: the binades' take fewer than 4c entries for c values and two for each
// run of empty binades (at most 6,002 in all); a node of c values takes at most 4c + 1, and the
// values of one depth sum to at most 1000. Where depth or room runs out a bucket keeps its
// values and is bisected; the answer is the same.
inline constexpr int32_t GridIndexNodes = 512;
inline constexpr int32_t GridIndexEntries = 8192 + 16384;
inline constexpr int32_t GridIndexDepth = 6;

// A bucket's entry: the first slot of `distinct` in it or after it (low 16 bits), and in the
// high 16 bits 0 for a bucket of one value or none (one comparison decides), the node below
// that splits it, or 0xFFFF for a bucket left to bisection.
using GridIndexEntry = uint32_t;

struct RunningMaximum {
  // The values of M[1..1000], each once, ascending strictly (a zero as +0), and the first j of
  // each; after the last, +inf and 1000, where the scan stops when x is above them all.
  double distinct[GridSearchSize + 1];
  int16_t firstIndex[GridSearchSize + 1];
  // For each binade: the first of its entries (high 24 bits) and the shift of its low 52 key
  // bits that gives the bucket (low 8 bits).
  uint32_t binades[GridBinades];
  int32_t nodeCount;  // node 0 is unused: an entry's 0 means no node
  int32_t entryCount;
  GridIndexNode nodes[GridIndexNodes];
  GridIndexEntry entries[GridIndexEntries];
};

// Takes M[j] = max(GridX[1..j]) for j = 1..1000 and builds the index over its values.
void BuildRunningMaximum(std::span<const double, GridSearchSize> column, RunningMaximum& out);

// The index at which the upward scan stops for x: the first j in 1..999 with M[j] >= x, else
// 1000. Example: on GridX = 1, 2, ..., 1000, x = 2.5 gives 3, x = 2 gives 2, x = 0 gives 1 and
// x = 5000 gives 1000; on GridX = 1, 5, 2, 6, ..., x = 3 gives 2.
int32_t UpwardScanIndex(const RunningMaximum& running, double x);

// The same index, and the work it took: `levels` the index nodes passed, `probes` the
// comparisons of x with a grid value. For tests and the benchmark.
int32_t UpwardScanIndexCounted(const RunningMaximum& running, double x, int32_t& levels,
                               int32_t& probes);

}  // namespace curves
