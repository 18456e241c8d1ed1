/*
 * Prints a run's results and inputs as keyword lines on standard output. The three sink callbacks
 * keep no state between them, so the framing rests on the order in which they are called: create,
 * writes, close.
 */
#include "check/Dump.h"

#include <cstdio>
#include <string>

#include "check/RunCheck.h"
#include "grid/GridLookup.h"

namespace curves::check {

namespace {

int32_t DumpCreate(const char* path) {
  std::string reason;
  // On a predicted failure no "result" line appears and the code goes back to the writer; the
  // reason text is dropped here.
  const int32_t code = PredictCreation(path, reason);
  if (code == 0) std::printf("result %s\n", path);
  return code;
}

void DumpWrite(const unsigned char* bytes, int32_t count) {
  // No line end follows the bytes, so a reader has to count them: after "data 3" and abc, the next
  // keyword starts right behind the c.
  std::printf("data %d\n", static_cast<int>(count));
  std::fwrite(bytes, 1, static_cast<std::size_t>(count), stdout);
}

void DumpClose() { std::printf("end-result\n"); }

constexpr ResultSink Dumping{.Create = DumpCreate, .Write = DumpWrite, .Close = DumpClose};

}  // namespace

const ResultSink& DumpSink() { return Dumping; }

void DumpInputs(const InputValues& values) {
  const RunData& store = values.run.Store;
  std::printf("count %d %lld\n", static_cast<int>(store.PointCount),
              static_cast<long long>(values.countLine));
  // Entries are numbered from 1, and element 0 of the arrays is not printed. A count of 0 gives no
  // sample lines.
  for (int32_t i = 1; i <= store.PointCount; ++i) {
    std::printf("sample %d %lld %s %s %s\n", static_cast<int>(i),
                static_cast<long long>(values.sampleLine[i]), Shortest(store.SampleX[i]).c_str(),
                Shortest(store.SampleY[i]).c_str(),
                InGridRange(store.Grid, store.SampleX[i]) ? "in" : "out");
  }
  for (int32_t j = 1; j <= GridSize; ++j) {
    std::printf("grid %d %lld %s %s\n", static_cast<int>(j),
                static_cast<long long>(values.gridLine[j]), Shortest(store.Grid.GridX[j]).c_str(),
                Shortest(store.Grid.GridY[j]).c_str());
  }
  std::printf("largest-y %s\nend\n", Shortest(store.SampleMax).c_str());
}

}  // namespace curves::check
