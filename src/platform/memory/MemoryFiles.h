#pragma once
// A file layer whose fixed directory lives in memory: the web module's, and the in-process
// runs of the Python module. Before a run the caller says what the directory holds (the two
// inputs as bytes, perhaps result files of an earlier run that may not be written); during the
// run the layer collects every file the run creates and everything written to standard output;
// afterwards the caller reads them. Nothing here allocates: the table of files and the store of
// written bytes are fixed, and a run that writes more than the store holds meets "disk full"
// (112), as on a full disk.
//
// The caller owns the directory and names the one its thread works on (UseDirectory); every
// call below acts on that one, so runs on several threads, each with a directory of its own,
// keep apart.

#include <cstdint>

#include "platform/FileCalls.h"

namespace curves::platform::memory {

inline constexpr int32_t FileCapacity = 16;         // files the directory can hold
inline constexpr int32_t PathCapacity = 260;        // characters of a path
inline constexpr int32_t StoreCapacity = 16 << 20;  // bytes of all files written in one run
inline constexpr int32_t StandardOutputCapacity = 4096;
inline constexpr int32_t HandleCapacity = 8;

// The bookkeeping of one directory; a caller only holds it (inside Directory).
struct DirectoryState {
  struct Entry {
    char path[PathCapacity + 1];
    const unsigned char* bytes;
    int32_t size;
    bool readOnly;
    bool unreadable;
    bool written;
  };
  struct OpenFile {
    bool open;
    bool writing;
    int32_t entry;
    int32_t offset;  // reading: the next byte
  };
  bool exists;
  int32_t count;
  Entry entries[FileCapacity];
  OpenFile handles[HandleCapacity];
  int32_t storeTop;
  int32_t storeLimit;
  int32_t outputSize;
};

// One directory with its store; reset by ResetFiles, never zero-filled as a whole (the store
// is 16 MiB).
struct Directory {
  DirectoryState state;
  unsigned char store[StoreCapacity];
  unsigned char standardOutput[StandardOutputCapacity];
};

// The directory that this thread's calls act on from now on (null: none).
void UseDirectory(Directory* directory);

// The file calls on this thread's directory.
const FileCalls& MemoryFileCalls();

// Empties the directory, the store and standard output, and closes every handle. A directory
// that does not exist makes every open and create fail with "path not found" (3). A
// `storeLimit` between 0 and StoreCapacity makes a smaller disk, one that fills sooner.
void ResetFiles(bool directoryExists, int32_t storeLimit = 0);

// A file the directory holds before the run. Its bytes stay the caller's and must live until
// the next ResetFiles. A read-only one cannot be created anew (5); `unreadable` makes opening
// it for reading fail with 5 as well. False when the table is full or the path too long.
bool PutFile(const char* path, const unsigned char* bytes, int32_t size, bool readOnly,
             bool unreadable);

// The code that creating `path` for writing would meet now, creating nothing: 3 without the
// directory, 5 for a read-only file, 0 where a run's creation would succeed.
int32_t PredictCreation(const char* path);

struct FileView {
  const char* path;
  const unsigned char* bytes;
  int32_t size;
  bool written;  // created (or emptied) by the run: what it left is in `bytes`
  bool open;     // still open for writing: the run failed while writing it
};

// The files of the directory in the order they were put or created.
int32_t FileCount();
FileView FileAt(int32_t index);

// Bytes for standard output, kept as the run's writes to it are (what passes the buffer is
// dropped).
void AppendStandardOutput(const unsigned char* bytes, int32_t count);

// Everything the run wrote to standard output.
const unsigned char* StandardOutputBytes();
int32_t StandardOutputSize();

}  // namespace curves::platform::memory
