#include "input/InputFiles.h"

namespace curves {

namespace {
// Zero-filled: mode None, no name, until BindFileName.
TextFile sharedFile{};
}  // namespace

TextFile& SharedTextFile() { return sharedFile; }

}  // namespace curves
