// hold_file.exe PATH: opens PATH for reading and shares it with nobody, says "held" on standard
// output, then keeps it open until standard input ends (or a byte arrives) and closes it.
// The end-to-end tests use it to hold a file the way another Windows program would.
// Exit status: 0 after holding, 2 when the file could not be opened (the error is printed).

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

void Say(DWORD which, const char* text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(which), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    Say(STD_ERROR_HANDLE, "usage: hold_file.exe PATH\n");
    return 2;
  }
  // Share mode 0: while this handle is open, every other open of the file fails with 32.
  HANDLE file = CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    char text[96];
    std::snprintf(text, sizeof text, "hold_file: cannot open, error %lu\n", GetLastError());
    Say(STD_ERROR_HANDLE, text);
    return 2;
  }
  Say(STD_OUTPUT_HANDLE, "held\n");
  // A read of 0 bytes or a failed read (a closed pipe) both mean: let go.
  char byte = 0;
  DWORD got = 0;
  ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr);
  CloseHandle(file);
  return 0;
}
