// Differential fuzz target for reading reals: any bytes as one token, read by ParseReal (the
// exact conversion up to 19 digits) and by the general conversion alone (digit by digit), must
// give the same error position, the same fault and the same bits; and a token the reader takes
// from a file, in place, across a refill or by the general steps, must read as ParseReal reads
// it. The first disagreement aborts.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "number/ParseNumber.h"
#include "runtime/Errors.h"
#include "runtime/IoCheck.h"
#include "runtime/NumericEnvironment.h"
#include "support/FakeFiles.h"
#include "text/TextReader.h"

namespace {

struct Outcome {
  bool overflow = false;
  curves::RealParse parse{curves::Extended(0), 0};
};

template <typename Parse>
Outcome Read(Parse parse, const char* token, int32_t length) {
  Outcome outcome;
  try {
    outcome.parse = parse(token, length);
  } catch (const curves::EOverflow&) {
    outcome.overflow = true;  // nothing was delivered: the fault itself is the outcome
  }
  return outcome;
}

bool Same(const Outcome& a, const Outcome& b) {
  return a.overflow == b.overflow &&
         (a.overflow || (a.parse.errorPosition == b.parse.errorPosition &&
                         a.parse.value.SameBits(b.parse.value)));
}

// The token on a line of its own after `shift` blanks, read with ReadReal.
Outcome ReadFromFile(curves::testing::FakeFiles& fake, const std::string& token, int shift) {
  fake.files["in.txt"] = std::string(static_cast<std::size_t>(shift), ' ') + token + "\r\n";
  curves::TextFile file{};
  file.Calls = curves::testing::FakeFilesScope::Calls();
  curves::BindFileName(file, "in.txt");
  curves::OpenForReading(file);
  curves::LastIoCode = 0;
  Outcome outcome;
  try {
    outcome.parse.value = curves::ReadReal(file);
  } catch (const curves::EOverflow&) {
    outcome.overflow = true;
  }
  outcome.parse.errorPosition = curves::LastIoCode;
  curves::LastIoCode = 0;
  curves::CloseFile(file);
  fake.handles.clear();
  fake.openHandles = 0;
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static curves::testing::FakeFiles* fake = [] {
    curves::InitNumericEnvironment();
    return new curves::testing::FakeFiles;
  }();
  if (size > 4096) return 0;
  const std::string token(reinterpret_cast<const char*>(data), size);
  const auto length = static_cast<int32_t>(size);

  const Outcome exact = Read(curves::ParseReal, token.data(), length);
  if (!Same(exact, Read(curves::ParseRealDigitByDigit, token.data(), length))) std::abort();
  if (!exact.overflow && exact.parse.errorPosition == 0 && !exact.parse.value.IsFinite() &&
      !exact.parse.value.IsInf()) {
    std::abort();  // a valid token reads as a number
  }

  // The reader: only a run of token bytes is one token.
  if (size == 0 || size > static_cast<size_t>(curves::RealTokenLimit)) return 0;
  for (char b : token) {
    if (static_cast<unsigned char>(b) <= 32) return 0;
  }
  // The code the reader stores is 106 exactly for an invalid token, with +0 as the value.
  Outcome expected = exact;
  if (!expected.overflow && expected.parse.errorPosition != 0) {
    expected.parse = {curves::Extended(0), 106};
  }
  curves::testing::FakeFilesScope scope(*fake);
  // In the buffer, across the first refill at every place in the token, and in short reads.
  const int shifts[] = {0, curves::TextFile::BufferCapacity - length / 2 - 1,
                        curves::TextFile::BufferCapacity - 1};
  for (int shift : shifts) {
    for (int32_t chunk : {0, 3}) {
      fake->readChunk = chunk;
      if (!Same(ReadFromFile(*fake, token, shift), expected)) std::abort();
    }
  }
  return 0;
}
