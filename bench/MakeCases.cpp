// Writes the benchmark's further cases beside the example data: each a directory OUT/<name>/NORV
// with a reference grid of 1,000 points and a sample of 10,000, CR LF line ends, the same bytes
// on every run (a fixed seed and a generator of our own, not the library's distributions).
// The grids have the shapes a lookup index finds hardest: even spacing over a range that
// starts at zero, log spacing over six decades, most points in a small part of the range, a
// wide range through zero with cubic spacing, and an ascending grid with dips and jumps. One
// case keeps the example's curve with lines of about 28 bytes.
// Usage: curves_bench_cases OUT_DIR

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

constexpr int GridPoints = 1000;
constexpr int SamplePoints = 10000;

// A 64-bit generator with a fixed stream, so the cases never depend on a library version.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    state_ += 0x9E37'79B9'7F4A'7C15u;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58'476D'1CE4'E5B9u;
    z = (z ^ (z >> 27)) * 0x94D0'49BB'1331'11EBu;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1p-53; }
  double Uniform(double low, double high) { return low + (high - low) * Unit(); }

 private:
  uint64_t state_;
};

double Curve(double x) {
  return 1.5 + std::sin(x * 0.7) * 0.5 + std::exp(-((x - 4.0) * (x - 4.0)));
}

struct Shape {
  const char* name;
  double (*gridX)(int j, Random& random);   // j = 0..999
  double (*sampleX)(Random& random);
  int xDigits;  // after the point (of the mantissa when scientific)
  bool xScientific;
  int gridYDigits;
  int sampleYDigits;
};

void WritePair(std::FILE* file, const Shape& shape, double x, int yDigits, double y) {
  if (shape.xScientific) {
    std::fprintf(file, "%.*e %.*f\r\n", shape.xDigits, x, yDigits, y);
  } else {
    std::fprintf(file, "%.*f %.*f\r\n", shape.xDigits, x, yDigits, y);
  }
}

// Ascending grids, each from the position t = j / 999 in [0, 1].
double T(int j) { return static_cast<double>(j) / (GridPoints - 1); }

const Shape Shapes[] = {
    {"long-lines",
     [](int j, Random&) { return 380.0 + 400.0 * T(j); },
     [](Random& r) { return r.Uniform(376.0, 784.0); }, 9, false, 10, 10},
    {"uniform",
     [](int j, Random&) { return j / 100.0; },  // 0.00 .. 9.99
     [](Random& r) { return r.Uniform(-0.05, 10.05); }, 2, false, 9, 8},
    {"log-spaced",
     [](int j, Random&) { return std::pow(10.0, -3.0 + 6.0 * T(j)); },
     [](Random& r) { return std::pow(10.0, r.Uniform(-3.05, 3.05)); }, 8, true, 9, 8},
    {"clustered",
     [](int j, Random&) {
       // 900 points in [5, 5.01], 50 on either side of it over [0, 10].
       if (j < 50) return 5.0 * j / 50.0;
       if (j < 950) return 5.0 + 0.01 * (j - 50) / 900.0;
       return 5.01 + 4.99 * (j - 949) / 50.0;
     },
     [](Random& r) { return r.Unit() < 0.9 ? r.Uniform(5.0, 5.01) : r.Uniform(-0.1, 10.1); },
     9, false, 9, 8},
    {"wide-through-zero",
     [](int j, Random&) {
       const double t = -1.0 + 2.0 * T(j);
       return 1e8 * t * t * t;
     },
     [](Random& r) {
       const double t = r.Uniform(-1.01, 1.01);
       return 1e8 * t * t * t;
     },
     6, false, 9, 8},
    {"partly-unordered",
     [](int j, Random& r) {
       // An even grid over [0, 100] with one point in twenty moved: dips and jumps.
       const double x = 100.0 * T(j);
       return j % 20 == 7 ? x + r.Uniform(-10.0, 10.0) : x;
     },
     [](Random& r) { return r.Uniform(-1.0, 101.0); }, 6, false, 9, 8},
};

void Fail(const std::string& what) {
  std::fprintf(stderr, "curves_bench_cases: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

void MakeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) Fail(path);
}

void WriteCase(const std::string& out, const Shape& shape, uint64_t seed) {
  const std::string dir = out + "/" + shape.name;
  MakeDirectory(dir);
  MakeDirectory(dir + "/NORV");
  Random random(seed);
  const std::string gridPath = dir + "/NORV/VeltoOutB.txt";
  std::FILE* grid = std::fopen(gridPath.c_str(), "wb");
  if (grid == nullptr) Fail(gridPath);
  for (int j = 0; j < GridPoints; ++j) {
    const double x = shape.gridX(j, random);
    WritePair(grid, shape, x, shape.gridYDigits, Curve(std::cbrt(x)));
  }
  if (std::fclose(grid) != 0) Fail(gridPath);

  const std::string samplePath = dir + "/NORV/VeltoOutC.txt";
  std::FILE* sample = std::fopen(samplePath.c_str(), "wb");
  if (sample == nullptr) Fail(samplePath);
  std::fprintf(sample, "%d\r\n", SamplePoints);
  for (int i = 0; i < SamplePoints; ++i) {
    const double x = shape.sampleX(random);
    const double y = 1.05 * Curve(std::cbrt(x) - 0.01) + random.Uniform(-0.02, 0.02);
    WritePair(sample, shape, x, shape.sampleYDigits, y);
  }
  if (std::fclose(sample) != 0) Fail(samplePath);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: curves_bench_cases OUT_DIR\n");
    return 2;
  }
  const std::string out = argv[1];
  MakeDirectory(out);
  uint64_t seed = 20261220;
  for (const Shape& shape : Shapes) WriteCase(out, shape, seed++);
  return 0;
}
