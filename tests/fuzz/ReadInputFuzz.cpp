// Fuzz target for the input step: any bytes as the sample file, against a fixed reference file,
// must end in the store filled or in one of the run's own errors; nothing may be written beyond
// the arrays, and no point beyond the count.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "run/InputFiles.h"
#include "platform/DataDirectory.h"
#include <memory>

#include "run/RunDriver.h"
#include "runtime/Errors.h"
#include "runtime/NumericEnvironment.h"
#include "support/FakeFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static curves::testing::FakeFiles* fake = [] {
    curves::InitNumericEnvironment();
    auto* files = new curves::testing::FakeFiles;
    std::string reference;
    for (int j = 1; j <= 1000; ++j) reference += std::to_string(j) + " 1\r\n";
    files->files[curves::ReferenceFilePath] = reference;
    return files;
  }();
  // One zero-filled state, reset for each input: a new one each time costs more than the run.
  static const auto zero = std::make_unique<const curves::RunState>();
  static const auto run = std::make_unique<curves::RunState>();
  *run = *zero;  // copied, not built on the stack: the state is 800 KB
  curves::testing::FakeFilesScope scope(*fake, *run);
  fake->files[curves::SampleFilePath].assign(reinterpret_cast<const char*>(data), size);
  curves::LastIoCode = 0;
  try {
    curves::ReadInputFiles(run->SharedFile, run->Store);
    const int32_t count = run->Store.PointCount;
    if (count < 0 || count > curves::SampleCapacity) {
      std::abort();
    }
  } catch (const curves::Exception&) {
    // Every failure of the input is one of the run's own errors.
  }
  curves::LastIoCode = 0;
  fake->handles.clear();
  fake->openHandles = 0;
  // The call log would otherwise grow with every input of a long run.
  fake->log.clear();
  fake->writes.clear();
  return 0;
}
