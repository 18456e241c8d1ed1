// Runs two commands in turn, each as a whole process in a directory of its own, and prints the
// median wall and CPU time of each and the medians of the ratios A/B taken pair by pair, so a
// drift in the machine's speed touches both sides of a ratio alike. The order within a pair
// alternates (A B, then B A). A command that fails ends the measurement; with --failing, both
// are expected to end with a nonzero exit status (a run that fails at once), and one that
// exits with 0 or ends by a signal ends it.
// Usage: curves_paired_runs [--failing] PAIRS DIR_A DIR_B -- PROGRAM_A [ARG...] -- PROGRAM_B [ARG...]

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Command {
  std::string directory;
  std::vector<char*> argv;  // null-terminated
  bool failing;             // expected to exit with a nonzero status
};

struct Times {
  double wall;
  double cpu;
};

Times RunOnce(const Command& command) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (child == 0) {
    // What either prints (a failure report, a usage line) is not wanted.
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(126);
    if (chdir(command.directory.c_str()) != 0) _exit(126);
    execv(command.argv[0], command.argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("wait4");
    std::exit(1);
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // 126 and 127 are this program's own: the child could not be set up or started.
  const bool started = WIFEXITED(status) && WEXITSTATUS(status) != 126 && WEXITSTATUS(status) != 127;
  if (!started || (WEXITSTATUS(status) != 0) != command.failing) {
    std::fprintf(stderr, "%s failed (status %d) in %s\n", command.argv[0], status,
                 command.directory.c_str());
    std::exit(1);
  }
  const auto seconds = [](const timeval& t) { 
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return {wall, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void PrintRow(const char* name, const std::vector<double>& a, const std::vector<double>& b,
              const std::vector<double>& ratio) {
  std::printf("%-6s %12.3f %12.3f %10.2f %8.2f %8.2f\n", name, Median(a) * 1e3, Median(b) * 1e3,
              Median(ratio), *std::min_element(ratio.begin(), ratio.end()),
              *std::max_element(ratio.begin(), ratio.end()));
}

}  // namespace

int main(int argc, char** argv) {
  const bool failing = argc > 1 && std::strcmp(argv[1], "--failing") == 0;
  if (failing) {
    --argc;
    ++argv;
  }
  if (argc < 7 || std::strcmp(argv[4], "--") != 0) {
    std::fprintf(stderr,
                 "usage: curves_paired_runs [--failing] PAIRS DIR_A DIR_B -- PROGRAM_A [ARG...] -- "
                 "PROGRAM_B [ARG...]\n");
    return 2;
  }
  const int pairs = std::atoi(argv[1]);
  Command a{argv[2], {}, failing};
  Command b{argv[3], {}, failing};
  int i = 5;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) a.argv.push_back(argv[i]);
  for (++i; i < argc; ++i) b.argv.push_back(argv[i]);
  if (pairs < 1 || a.argv.empty() || b.argv.empty()) {
    std::fprintf(stderr, "curves_paired_runs: need PAIRS >= 1 and two programs\n");
    return 2;
  }
  a.argv.push_back(nullptr);
  b.argv.push_back(nullptr);

  // One uncounted pair first: page cache, binaries and the files' first creation.
  RunOnce(a);
  RunOnce(b);
  std::vector<double> wallA, wallB, cpuA, cpuB, wallRatio, cpuRatio;
  for (int n = 0; n < pairs; ++n) {
    Times ta{}, tb{};
    if (n % 2 == 0) {
      ta = RunOnce(a);
      tb = RunOnce(b);
    } else {
      tb = RunOnce(b);
      ta = RunOnce(a);
    }
    wallA.push_back(ta.wall);
    wallB.push_back(tb.wall);
    cpuA.push_back(ta.cpu);
    cpuB.push_back(tb.cpu);
    wallRatio.push_back(ta.wall / tb.wall);
    // CPU time is counted in scheduler ticks for short processes; a zero is left out.
    if (tb.cpu > 0) cpuRatio.push_back(ta.cpu / tb.cpu);
  }
  std::printf("%d pairs, A = %s, B = %s\n", pairs, a.argv[0], b.argv[0]);
  std::printf("%-6s %12s %12s %10s %8s %8s\n", "", "A median ms", "B median ms", "A/B median",
              "min", "max");
  PrintRow("wall", wallA, wallB, wallRatio);
  if (cpuRatio.empty()) {
    std::printf("cpu    too short to measure for B\n");
  } else {
    PrintRow("cpu", cpuA, cpuB, cpuRatio);
  }
  return 0;
}
