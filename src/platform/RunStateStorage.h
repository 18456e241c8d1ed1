#pragma once
// Where the few values a run keeps outside its RunState live (the latched I/O code, the file
// layers' small caches, the in-memory directory in use). In the programs, which make one run
// on one thread, they are plain statics: thread storage would cost an emulated lookup on every
// access on some targets (MinGW, WebAssembly). A library that a host calls from many threads
// at once (the Python module's build, CURVES_PER_THREAD_STATE) keeps them per thread, so that
// every thread's run has its own.

//
// Only small values go here: the module reaches them through the initial-exec model, one load
// of their offset and no call, which the system grants a loaded library only for a few bytes.
#if CURVES_PER_THREAD_STATE
#define CURVES_RUN_STATE thread_local __attribute__((tls_model("initial-exec")))
#else
#define CURVES_RUN_STATE
#endif
