// The in-memory directory behind the file calls. Written files take their bytes from one
// store, in the order they are created: the run writes one file at a time, so the open file's
// bytes grow at the store's top. A second file written at the same time would not fit this
// store and meets "disk full"; the run never does that.

#include "platform/memory/MemoryFiles.h"

#include <cstring>

#include "platform/FileCalls.h"
#include "platform/RunStateStorage.h"

namespace curves::platform {

namespace memory {
namespace {

// A call on a handle that is not open: the number Windows gives an invalid handle.
constexpr int32_t ErrorInvalidHandle = 6;
// Open hands out 1 to HandleCapacity, so 1000 can never be a slot's number. Write, Close and
// KindOf test for it before they look at the handle table.
constexpr Handle StandardOutputHandle = 1000;

using Entry = DirectoryState::Entry;
using OpenFile = DirectoryState::OpenFile;

CURVES_RUN_STATE Directory* active = nullptr;

// Dereferences `active` unchecked, so UseDirectory must have named a directory on this thread
// before nearly every other call here.
DirectoryState& State() { return active->state; }

int32_t Find(const char* path) {
  for (int32_t i = 0; i < State().count; ++i) {
    if (std::strcmp(State().entries[i].path, path) == 0) return i;
  }
  return -1;
}

// Takes the next free entry and returns its index, or -1 when the table is full or the path is too
// long. A path of exactly 260 characters still fits, since the entry has one more byte for the
// terminator. Entries are never removed singly, so an index stays valid until ResetFiles.
int32_t Add(const char* path) {
  if (State().count == FileCapacity || std::strlen(path) > PathCapacity) return -1;
  Entry& entry = State().entries[State().count];
  entry = Entry{};
  std::strcpy(entry.path, path);
  return State().count++;
}

// Handles are slot numbers plus one: handle 1 is slot 0, handle 8 is slot 7. NoHandle (-1),
// numbers out of range and closed slots all give null.
OpenFile* HandleOf(Handle handle) {
  if (handle < 1 || handle > HandleCapacity) return nullptr;
  OpenFile& file = State().handles[handle - 1];
  return file.open ? &file : nullptr;
}

int32_t Open(int32_t entry, bool writing, Handle* handle) {
  for (int32_t i = 0; i < HandleCapacity; ++i) {
    if (State().handles[i].open) continue;
    State().handles[i] = OpenFile{true, writing, entry, 0};
    *handle = i + 1;
    return 0;
  }
  return ErrorTooManyOpenFiles;
}

unsigned char* StoreTop() { return active->store + active->state.storeTop; }

bool OpenForWriting(int32_t entry) {
  for (const OpenFile& file : State().handles) {
    if (file.open && file.writing && file.entry == entry) return true;
  }
  return false;
}

}  // namespace

void UseDirectory(Directory* directory) { active = directory; }

void ResetFiles(bool directoryExists, int32_t storeLimit) {
  // Only the bookkeeping is cleared. With storeTop back at 0, the next run overwrites the old
  // bytes in the store.
  State() = DirectoryState{};
  State().exists = directoryExists;
  State().storeLimit = storeLimit > 0 && storeLimit < StoreCapacity ? storeLimit : StoreCapacity;
}

bool PutFile(const char* path, const unsigned char* bytes, int32_t size, bool readOnly,
             bool unreadable) {
  int32_t index = Add(path);
  if (index < 0) return false;
  Entry& entry = State().entries[index];
  entry.bytes = bytes;
  entry.size = size;
  entry.readOnly = readOnly;
  entry.unreadable = unreadable;
  return true;
}

// Makes CreateToWrite's first two checks in the same order; a change to either must be made in
// both.
int32_t PredictCreation(const char* path) {
  if (!State().exists) return ErrorPathNotFound;
  const int32_t index = Find(path);
  return index >= 0 && State().entries[index].readOnly ? ErrorAccessDenied : 0;
}

int32_t FileCount() { return State().count; }

// The index must lie in 0 to FileCount() - 1; it is not checked. For a written file `bytes` points
// into the directory's store, so the view is good only until that is reset or reused.
FileView FileAt(int32_t index) {
  const Entry& entry = State().entries[index];
  return FileView{entry.path, entry.bytes, entry.size, entry.written, OpenForWriting(index)};
}

void AppendStandardOutput(const unsigned char* bytes, int32_t count) {
  // The report is at most 1,025 bytes; anything past the buffer is dropped, not failed.
  const int32_t room = StandardOutputCapacity - State().outputSize;
  // With 4,000 bytes held and 200 arriving, 96 are kept. The size never passes the capacity, so
  // `room` is never negative.
  const int32_t n = count < room ? count : room;
  std::memcpy(active->standardOutput + State().outputSize, bytes, static_cast<std::size_t>(n));
  State().outputSize += n;
}

const unsigned char* StandardOutputBytes() { return active->standardOutput; }
int32_t StandardOutputSize() { return State().outputSize; }

namespace {

int32_t PrepareProcess() { return 0; }

int32_t OpenToRead(const char* path, Handle* handle) {
  *handle = NoHandle;
  if (!State().exists) return ErrorPathNotFound;
  int32_t index = Find(path);
  if (index < 0) return ErrorFileNotFound;
  if (State().entries[index].unreadable) return ErrorAccessDenied;
  return Open(index, false, handle);
}

int32_t CreateToWrite(const char* path, Handle* handle) {
  *handle = NoHandle;
  if (!State().exists) return ErrorPathNotFound;
  int32_t index = Find(path);
  if (index >= 0 && State().entries[index].readOnly) return ErrorAccessDenied;
  for (const OpenFile& file : State().handles) {
    // An open reader blocks the creation as well as a writer. For a new path `index` is -1, which
    // matches no open handle, because each creation sets its handle's entry before it returns.
    if (file.open && file.entry == index) return ErrorFileInUse;
  }
  // A handle first, so that a failure leaves no new file behind.
  int32_t code = Open(-1, true, handle);
  if (code != 0) return code;
  if (index < 0) index = Add(path);
  if (index < 0) {
    State().handles[*handle - 1].open = false;
    *handle = NoHandle;
    return ErrorTooManyOpenFiles;
  }
  State().handles[*handle - 1].entry = index;
  Entry& entry = State().entries[index];
  // The file starts at the store's current top. Emptying an existing file only moves its entry
  // here: a caller's bytes stay untouched, and space taken by an earlier written version is not
  // reclaimed before ResetFiles.
  entry.bytes = StoreTop();
  entry.size = 0;
  entry.written = true;
  return 0;
}

int32_t Read(Handle handle, unsigned char* buffer, int32_t size, int32_t* got) {
  *got = 0;
  OpenFile* file = HandleOf(handle);
  if (file == nullptr || file->writing) return ErrorInvalidHandle;
  const Entry& entry = State().entries[file->entry];
  // For a file of 300 bytes read in blocks of 128, the calls give 128, 128, 44 and then 0, the end
  // of the file.
  int32_t n = entry.size - file->offset;
  if (n > size) n = size;
  if (n > 0) std::memcpy(buffer, entry.bytes + file->offset, static_cast<std::size_t>(n));
  file->offset += n;
  *got = n;
  return 0;
}

int32_t Write(Handle handle, const unsigned char* bytes, int32_t count) {
  if (handle == StandardOutputHandle) {
    AppendStandardOutput(bytes, count);
    return 0;
  }
  OpenFile* file = HandleOf(handle);
  if (file == nullptr || !file->writing) return ErrorInvalidHandle;
  Entry& entry = State().entries[file->entry];
  // A file can grow only while its end is the store's top. If A and B are both created at top 0
  // and A writes 100 bytes, B still ends at 0 and its next write fails. Both tests come before the
  // copy, so a refused write leaves no part of its bytes.
  if (entry.bytes + entry.size != StoreTop() || count > State().storeLimit - State().storeTop) {
    return ErrorDiskFull;
  }
  std::memcpy(StoreTop(), bytes, static_cast<std::size_t>(count));
  entry.size += count;
  State().storeTop += count;
  return 0;
}

int32_t Close(Handle handle) {
  if (handle == StandardOutputHandle) return 0;
  OpenFile* file = HandleOf(handle);
  if (file == nullptr) return ErrorInvalidHandle;
  // Only the slot is freed; the entry and its bytes remain for FileAt.
  file->open = false;
  return 0;
}

FileKind KindOf(Handle handle) {
  // As a pipe and not a character device, standard output does not ask for each line to be handed
  // over at its end.
  if (handle == StandardOutputHandle) return FileKind::Pipe;
  return HandleOf(handle) != nullptr ? FileKind::Disk : FileKind::Unknown;
}

int32_t StandardOutput(Handle* handle) {
  *handle = StandardOutputHandle;
  return 0;
}

constexpr FileCalls Calls{
    .PrepareProcess = PrepareProcess,
    .OpenToRead = OpenToRead,
    .CreateToWrite = CreateToWrite,
    .Read = Read,
    .Write = Write,
    .Close = Close,
    .KindOf = KindOf,
    .StandardOutput = StandardOutput,
};

}  // namespace

const FileCalls& MemoryFileCalls() { return Calls; }

}  // namespace memory

}  // namespace curves::platform
