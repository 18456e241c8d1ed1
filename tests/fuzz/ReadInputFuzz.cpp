// Fuzz target for the input step: any bytes as the sample file, against a fixed reference file,
// must end in the store filled or in one of the run's own errors; nothing may be written beyond
// the arrays, and no point beyond the count. Short reads must change nothing.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "run/InputFiles.h"
#include "platform/DataDirectory.h"
#include <memory>

#include "run/RunDriver.h"
#include "runtime/Errors.h"
#include "runtime/NumericEnvironment.h"
#include "support/FakeFiles.h"

namespace {

curves::testing::FakeFiles* fake = nullptr;

// The input step on the sample file `data`, each read delivering at most `chunk` bytes (0: all
// asked for); gives the error's name and message, empty when the step completed.
std::string ReadWithReads(curves::RunState& run, const curves::RunState& zero, const uint8_t* data,
                          size_t size, int32_t chunk) {
  run = zero;  // copied, not built on the stack: the state is 800 KB
  curves::testing::FakeFilesScope scope(*fake, run);
  fake->files[curves::SampleFilePath].assign(reinterpret_cast<const char*>(data), size);
  fake->readChunk = chunk;
  curves::LastIoCode = 0;
  std::string outcome;
  try {
    curves::ReadInputFiles(run.SharedFile, run.Store);
    const int32_t count = run.Store.PointCount;
    if (count < 0 || count > curves::SampleCapacity) {
      std::abort();
    }
  } catch (const curves::Exception& e) {
    // Every failure of the input is one of the run's own errors.
    outcome = std::string(e.Name()) + ": " + e.Message();
  }
  curves::LastIoCode = 0;
  fake->handles.clear();
  fake->openHandles = 0;
  // The call log would otherwise grow with every input of a long run.
  fake->log.clear();
  fake->writes.clear();
  return outcome;
}

}  // namespace

// Read again with short reads (1 to 128 bytes each, from the first byte), the step must fill the
// store with the same bytes and end the same way: a token or line end cut by a refill at any
// place reads as it does in one piece.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    curves::InitNumericEnvironment();
    fake = new curves::testing::FakeFiles;
    std::string reference;
    for (int j = 1; j <= 1000; ++j) reference += std::to_string(j) + " 1\r\n";
    fake->files[curves::ReferenceFilePath] = reference;
    return true;
  }();
  (void)ready;
  // Zero-filled states, reset for each input: a new one each time costs more than the run.
  static const auto zero = std::make_unique<const curves::RunState>();
  static const auto whole = std::make_unique<curves::RunState>();
  static const auto chunked = std::make_unique<curves::RunState>();
  const std::string inWhole = ReadWithReads(*whole, *zero, data, size, 0);
  const int32_t chunk = size > 0 ? 1 + data[0] % 128 : 1;
  const std::string inChunks = ReadWithReads(*chunked, *zero, data, size, chunk);
  if (inWhole != inChunks ||
      std::memcmp(&whole->Store, &chunked->Store, sizeof whole->Store) != 0) {
    std::fprintf(stderr, "reads of %d bytes: \"%s\" against \"%s\" in one read each\n", chunk,
                 inChunks.c_str(), inWhole.c_str());
    std::abort();
  }
  return 0;
}
