#pragma once
// Which loaded image holds a code address, for the failure report.

#include <cstdint>

namespace curves::platform {

// The full path of the image that contains `address` into `path` (zero-terminated, at most
// `capacity` - 1 characters) and its load address into *base. False when the address lies in
// no image that has a file name.
bool FindModule(const void* address, char* path, int32_t capacity, std::uintptr_t* base);

// The full path of the executable itself.
void ExecutablePath(char* path, int32_t capacity);

// The separator after which a module's file name begins: '\\' on Windows, '/' elsewhere.
char PathSeparator();

}  // namespace curves::platform
