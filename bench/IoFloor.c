/* The I/O floor of one run: the system calls a run cannot do without, and nothing else. Both
   input files are opened, locked against writers and read in 128-byte blocks; each of the four
   result files is created (or emptied), locked, written in 128-byte blocks and closed. The
   result bytes are not computed: they are the program's own results, read beforehand from a
   directory of them. Written in C so that no language runtime beyond the C library is loaded.
   Usage: curves_io_floor RESULTS_DIR   (run where NORV/ holds the two input files) */

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

enum { Block = 128, ResultCount = 4 };
static const char* const ResultNames[ResultCount] = {"CSTAT.txt", "FD1.txt", "FD2.txt", "FD3.txt"};

static void Fail(const char* what) {
  perror(what);
  _exit(2);
}

static char* ReadWhole(const char* dir, const char* name, size_t* length) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", dir, name);
  int fd = open(path, O_RDONLY);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) Fail(path);
  char* bytes = malloc((size_t)info.st_size + 1);
  size_t done = 0;
  while (done < (size_t)info.st_size) {
    ssize_t n = read(fd, bytes + done, (size_t)info.st_size - done);
    if (n <= 0) Fail(path);
    done += (size_t)n;
  }
  close(fd);
  *length = done;
  return bytes;
}

static void ReadInput(const char* path) {
  char buffer[Block];
  int fd = open(path, O_RDONLY);
  if (fd < 0) Fail(path);
  flock(fd, LOCK_SH | LOCK_NB);
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
  close(fd);
}

static void WriteResult(const char* path, const char* bytes, size_t length) {
  int fd = open(path, O_WRONLY | O_CREAT, 0644);
  if (fd < 0) Fail(path);
  flock(fd, LOCK_EX | LOCK_NB);
  if (ftruncate(fd, 0) != 0) Fail(path);
  for (size_t at = 0; at < length; at += Block) {
    size_t n = length - at < Block ? length - at : Block;
    if (write(fd, bytes + at, n) < 0) Fail(path);
  }
  close(fd);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: curves_io_floor RESULTS_DIR\n");
    return 2;
  }
  char* results[ResultCount];
  size_t lengths[ResultCount];
  for (int i = 0; i < ResultCount; ++i) results[i] = ReadWhole(argv[1], ResultNames[i], &lengths[i]);
  ReadInput("NORV/VeltoOutC.txt");
  ReadInput("NORV/VeltoOutB.txt");
  for (int i = 0; i < ResultCount; ++i) {
    char path[64];
    snprintf(path, sizeof path, "NORV/%s", ResultNames[i]);
    WriteResult(path, results[i], lengths[i]);
  }
  return 0;
}
