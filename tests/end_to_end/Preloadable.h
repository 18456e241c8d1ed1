#pragma once
// The program that the fault library can be loaded into (LD_PRELOAD). A statically linked
// program reads no LD_PRELOAD, so where the native build is linked statically, its objects are
// also linked dynamically as a twin for these cases; elsewhere the twin is the native build.

#include <cstdlib>

#include "Target.h"

namespace curves::end_to_end {

inline Target PreloadableTarget() {
  Target target = AvailableTargets().front();
  // A native program tested in the built one's place (CURVES_BINARY) is run as it is.
  if (const char* other = std::getenv("CURVES_BINARY"); other != nullptr && *other != '\0') {
    return target;
  }
  // Its file has the native build's name, so its reports name the same module.
  target.command = {CURVES_PRELOADABLE_PROGRAM};
  return target;
}

}  // namespace curves::end_to_end
