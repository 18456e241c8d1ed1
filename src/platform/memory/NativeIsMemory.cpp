// The WebAssembly build has no other file layer: its native one is the directory in memory.

#include "platform/FileCalls.h"
#include "platform/memory/MemoryFiles.h"

namespace curves::platform {

const FileCalls& NativeFileCalls() { return memory::MemoryFileCalls(); }

}  // namespace curves::platform
