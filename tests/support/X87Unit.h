#pragma once
// The x87 backend, where the unit is there, for the tests that hold the software backend
// against it; CURVES_TEST_X87 tells whether it is (1) or not (0).

#include "runtime/ExtendedBackend.h"
#if CURVES_X87_UNIT
#define CURVES_TEST_X87 1
#include "runtime/ExtendedX87.h"
#else
#define CURVES_TEST_X87 0
#endif
