// The Python module `curves`: the in-process entry (embed/Session.h) with Python's types. Each
// thread that calls has a session of its own, made at its first call; the interpreter's lock
// is released while the program runs.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "embed/InputText.h"
#include "embed/Session.h"
#include "grid/ReferenceGrid.h"
#include "run/RunData.h"

namespace py = pybind11;

namespace curves::python {

namespace {

// numpy's longdouble is the extended format itself where its significand has 64 bits.
constexpr bool LongDoubleIsExtended = LDBL_MANT_DIG == 64;

// The reference stays good until the calling thread ends. Later calls on that thread get the same
// session, so whatever a result needs has to be copied out before the next call fills it again. As
// no two threads share a session, a run needs no lock of its own while the interpreter's lock is
// released.
embed::Session& ThreadSession() {
  thread_local std::unique_ptr<embed::Session> session;
  if (!session) session.reset(new embed::Session);
  return *session;
}

// An input as bytes: bytes-like, a path (str or os.PathLike), a binary file object, or None for
// a file that is not there.
std::optional<std::string> InputBytes(const py::object& value, const char* name) {
  // None is kept apart from empty bytes: Fill puts no file at all for nullopt, but a file of 0
  // bytes for an empty string.
  if (value.is_none()) return std::nullopt;
  if (py::isinstance<py::bytes>(value)) return value.cast<std::string>();
  // The content is copied here, with the interpreter's lock held, so a later change to the
  // bytearray or to the memory behind the view cannot reach a run that works without the lock.
  if (PyByteArray_Check(value.ptr()) || PyMemoryView_Check(value.ptr())) {
    return py::bytes(py::reinterpret_steal<py::object>(PyBytes_FromObject(value.ptr())))
        .cast<std::string>();
  }
  // A str is a path, not content. A path that cannot be read raises Python's own OSError from
  // pathlib; only None stands for a file that is not there.
  if (py::isinstance<py::str>(value) || py::hasattr(value, "__fspath__")) {
    return py::module_::import("pathlib")
        .attr("Path")(value)
        .attr("read_bytes")()
        .cast<std::string>();
  }
  // read() goes from the object's current position to its end, so a file that was partly read
  // before gives only the rest.
  if (py::hasattr(value, "read")) {
    py::object content = value.attr("read")();
    if (!py::isinstance<py::bytes>(content)) {
      throw py::type_error(std::string(name) + ": the file object's read() gave " +
                           py::str(py::type::of(content).attr("__name__")).cast<std::string>() +
                           ", not bytes (open the file in binary mode, \"rb\")");
    }
    return content.cast<std::string>();
  }
  throw py::type_error(std::string(name) +
                       ": expected bytes, a path or a binary file object (or None), not " +
                       py::str(py::type::of(value).attr("__name__")).cast<std::string>());
}

// Cuts after the last slash of either kind: "a\b/FD1.txt" gives "FD1.txt", and a name without a
// slash comes back whole.
std::string BaseName(const char* path) {
  const std::string_view whole(path);
  const std::size_t slash = whole.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? whole : whole.substr(slash + 1));
}

// The lines of a result file, without their CR LF.
std::vector<std::string_view> Lines(const std::string& text) {
  // The lines are views into `text`, not copies, so the string must outlive them; a temporary
  // string as the argument would leave them dangling.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    // A last line without CR LF still counts, and a closing CR LF adds no empty line: "1\r\n2\r\n"
    // has 6 characters, the starts are 0 and 3, and the next one, 6, ends the loop. A lone LF does
    // not end a line.
    if (end == std::string::npos) end = text.size();
    lines.push_back(std::string_view(text).substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The double nearest to a written number (a 23-character real or an integer).
double NumberOf(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // from_chars skips no blanks itself, hence the loop before it, and it leaves `value` alone when
  // nothing parses, so such a text gives 0. It also ignores the locale, so the decimal sign is a
  // point everywhere.
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Works as NumberOf does, for whole numbers: reading stops at the first character that is no
// digit, and a text without a number, or with one too large for 32 bits, gives 0.
int32_t IntegerOf(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  int32_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Builds the number from its bits, without arithmetic, so nothing is rounded. In memory the format
// is 8 bytes of significand, lowest first, then 2 bytes of sign and exponent; what is left of the
// 12 or 16 bytes of a long double is padding and stays zero. Where long double is another format
// the result is 0, and AddViews does not ask for it.
long double Exact(Extended value) {
  long double exact = 0;
  if constexpr (LongDoubleIsExtended) {
    const uint64_t significand = value.Significand();
    // The sign is bit 15 and the exponent the 15 bits below it: 1.0 has the exponent 0x3FFF and
    // gives 0x3FFF, while -1.0 gives 0xBFFF.
    const uint16_t signAndExponent =
        static_cast<uint16_t>((value.SignBit() ? 0x8000 : 0) | value.BiasedExponent());
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &significand, sizeof significand);
    std::memcpy(bytes + sizeof significand, &signAndExponent, sizeof signAndExponent);
    std::memcpy(&exact, bytes, sizeof exact);
  }
  return exact;
}

// The fields that hold Python objects touch reference counts when a Result is made, copied or
// destroyed, so all of that must happen with the interpreter's lock held. The views start as None,
// and that is what a failed run leaves in them.
struct Result {
  int status = 1;
  py::object report = py::none();
  py::dict files;
  py::object mean = py::none();
  py::object std = py::none();
  py::object x = py::none();
  py::object difference = py::none();
  py::object index = py::none();
  py::object level = py::none();
  py::object mean_exact = py::none();
  py::object std_exact = py::none();
  py::object x_exact = py::none();
  py::object difference_exact = py::none();
  py::object inputs = py::none();
};

// A one-dimensional array of `count` values, the i-th (from 0) made by `value(i)`.
template <typename T, typename Value>
py::array_t<T> ArrayOf(std::size_t count, Value value) {
  py::array_t<T> array(static_cast<py::ssize_t>(count));
  // The unchecked access tests no bounds and the new array's memory is not initialised, so the
  // loop has to write exactly the `count` elements that were allocated.
  auto out = array.template mutable_unchecked<1>();
  for (std::size_t i = 0; i < count; ++i) out(static_cast<py::ssize_t>(i)) = value(i);
  return array;
}

// The two columns of a table's rows after its count line, split at the first `separator`
// after the row's leading blanks.
template <typename T, typename Parse>
std::pair<py::array_t<T>, py::array_t<T>> Columns(const std::string& table, char separator,
                                                  Parse parse) {
  const auto rows = Lines(table);
  // Row 0 is the count line, so value i stands in row i + 1. The length comes from the lines that
  // are there, not from the number in the count line; an empty table gives 0 instead of wrapping
  // below zero.
  const std::size_t count = rows.empty() ? 0 : rows.size() - 1;
  const auto split = [&](std::size_t i) {
    const std::string_view row = rows[i + 1];
    // The search starts at the row's first non-blank, because a blank may itself be the separator.
    // In "   12 3" it starts at 3 and finds 5, so the parts are "   12" and "3"; from 0 it would
    // have stopped at the padding.
    return row.find(separator, row.find_first_not_of(' '));
  };
  return {
      ArrayOf<T>(count, [&](std::size_t i) { return parse(rows[i + 1].substr(0, split(i))); }),
      ArrayOf<T>(count, [&](std::size_t i) { return parse(rows[i + 1].substr(split(i) + 1)); })};
}

// The parsed views of a complete run's files, and the values behind them.
void AddViews(Result& result, const std::string& statistics, const std::string& commaTable,
              const std::string& indexTable, const RunData& store) {
  const auto stats = Lines(statistics);
  result.mean = py::float_(NumberOf(stats.at(1)));
  result.std = py::float_(NumberOf(stats.at(2)));
  std::tie(result.x, result.difference) = Columns<double>(commaTable, ',', NumberOf);
  std::tie(result.index, result.level) = Columns<int32_t>(indexTable, ' ', IntegerOf);
  if constexpr (LongDoubleIsExtended) {
    // numpy scalars through an array: a Python float would round the values to 53 bits.
    const py::array_t<long double> scalars = ArrayOf<long double>(
        2, [&](std::size_t i) { return Exact(i == 0 ? store.Mean : store.StdDev); });
    result.mean_exact = scalars[py::int_(0)];
    result.std_exact = scalars[py::int_(1)];
    // These arrays take their length from the store, while x and difference take theirs from the
    // lines of the table.
    const auto count = static_cast<std::size_t>(store.PointCount);
    const auto at = [](const SampleColumn& column) {
      // The store's columns count from 1, so i = 0 reads column[1] and the last i reads
      // column[PointCount]. The inner function keeps a reference to the column, which lives in the
      // store, and so is used up before this function returns.
      return
          [&column](std::size_t i) -> long double { return column[static_cast<int32_t>(i) + 1]; };
    };
    result.x_exact = ArrayOf<long double>(count, at(store.SampleX));
    result.difference_exact = ArrayOf<long double>(count, at(store.Difference));
  }
}

// The report's two lines: the first ends with LF, the second with CR LF.
py::object ReportOf(const unsigned char* bytes, int32_t size) {
  // No output means no report, which Python sees as None rather than as two empty strings.
  if (size == 0) return py::none();
  const std::string text(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  const std::size_t lf = text.find('\n');
  // "A\nB\r\n" becomes ("A", "B"). Without an LF the whole text is the first line and the second
  // is empty, so the tuple has two items either way.
  std::string first = lf == std::string::npos ? text : text.substr(0, lf);
  std::string second = lf == std::string::npos ? "" : text.substr(lf + 1);
  if (second.size() >= 2 && second.compare(second.size() - 2, 2, "\r\n") == 0) {
    second.resize(second.size() - 2);
  }
  // Latin-1 gives each byte value a character, so the decoding cannot stop at a byte as UTF-8
  // could. The call returns a new reference, which is why it is stolen and not borrowed.
  auto latin1 = [](const std::string& s) {
    return py::reinterpret_steal<py::str>(
        PyUnicode_DecodeLatin1(s.data(), static_cast<py::ssize_t>(s.size()), nullptr));
  };
  return py::make_tuple(latin1(first), latin1(second));
}

// The result of a run: its status and report, the result files it wrote (path, bytes) in
// order, and for a complete run the views of them and the values behind them.
Result Collect(embed::Session& session, int32_t status,
               const std::vector<std::pair<std::string, std::string>>& files) {
  // Needs the interpreter's lock, and must come before the session is filled or run again: the
  // report and the store are still read from the session here.
  Result result;
  result.status = status;
  result.report = ReportOf(session.OutputBytes(), session.OutputSize());
  std::string statistics, commaTable, indexTable;
  for (const auto& [path, bytes] : files) {
    result.files[py::str(BaseName(path.c_str()))] = py::bytes(bytes);
    // Paths are compared as text, so they must be spelled as RunPath spells them. A file at a path
    // other than these three still goes into `files`, only without a parsed view.
    if (path == embed::RunPath(2)) statistics = bytes;
    if (path == embed::RunPath(3)) commaTable = bytes;
    if (path == embed::RunPath(5)) indexTable = bytes;
  }
  // A failed run may have left its files incomplete, so they are handed over as bytes but not
  // parsed.
  if (status == 0) AddViews(result, statistics, commaTable, indexTable, session.Store());
  return result;
}

// The session's directory in memory with the two inputs (a missing one is not there).
void Fill(embed::Session& session, const std::optional<std::string>& sample,
          const std::optional<std::string>& reference) {
  // The session is used again from call to call, so the reset must come before the inputs are put
  // in. This function touches no Python object, because its callers have released the
  // interpreter's lock.
  session.Reset(true, 0);
  const auto put = [&](int32_t which, const std::optional<std::string>& bytes) {
    if (!bytes) return;
    session.Put(embed::RunPath(which), reinterpret_cast<const unsigned char*>(bytes->data()),
                static_cast<int32_t>(bytes->size()), false, false);
  };
  put(0, sample);
  put(1, reference);
}

Result RunBytes(const std::optional<std::string>& sample,
                const std::optional<std::string>& reference) {
  embed::Session& session = ThreadSession();
  int32_t status;
  {
    // The block bounds the time without the lock: it is taken back at the closing brace, also when
    // an exception leaves the block, and the Python objects are made only after that.
    py::gil_scoped_release released;
    Fill(session, sample, reference);
    status = session.Run();
  }
  std::vector<std::pair<std::string, std::string>> files;
  for (int32_t i = 0; i < session.FileCount(); ++i) {
    const platform::memory::FileView view = session.FileAt(i);
    // The directory in memory also holds files that the run did not write, such as the inputs;
    // only written ones belong in the result.
    if (!view.written) continue;
    files.emplace_back(view.path, std::string(reinterpret_cast<const char*>(view.bytes),
                                              static_cast<std::size_t>(view.size)));
  }
  return Collect(session, status, files);
}

// The program run in a directory of the file system, as the executable runs there.
Result RunDirectory(const py::object& path) {
  // fsencode takes str, bytes or os.PathLike and gives the bytes the file system uses. They are
  // copied into a std::string, so the pointer passed on stays good while the lock is released.
  const std::string directory =
      py::module_::import("os").attr("fsencode")(path).cast<std::string>();
  embed::Session& session = ThreadSession();
  int32_t status;
  int32_t error = 0;
  {
    py::gil_scoped_release released;
    status = session.RunInDirectory(directory.c_str(), &error);
  }
  if (status < 0) {
    // The error number travels in a variable, since taking the lock back may change errno. It is
    // put into errno just before the call that reads it there and picks the subclass of OSError.
    errno = error;
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, path.ptr());
    throw py::error_already_set();
  }
  // What the run left in the result files it created, read back (a file removed since is
  // left out).
  std::vector<std::pair<std::string, std::string>> files;
  py::object base = py::module_::import("pathlib").attr("Path")(path);
  for (int32_t i = 0; i < session.CreatedCount(); ++i) {
    // The read is finished before anything is added, so a file that has gone leaves no half entry.
    // Other errors, such as a refused permission, reach the caller.
    try {
      files.emplace_back(
          session.CreatedPath(i),
          base.attr("joinpath")(session.CreatedPath(i)).attr("read_bytes")().cast<std::string>());
    } catch (const py::error_already_set& e) {
      if (!e.matches(PyExc_FileNotFoundError)) throw;
    }
  }
  return Collect(session, status, files);
}

Result Run(const py::object& sample, const py::object& reference) {
  // Both inputs are read in full before the run starts. C++ does not fix which argument is
  // evaluated first, so with two bad inputs either one may be named in the exception.
  return RunBytes(InputBytes(sample, "sample"), InputBytes(reference, "reference"));
}

// A one-dimensional float64 array of an argument (numpy's own conversion), every value finite.
py::array_t<double> CheckedArray(const py::object& value, const char* name) {
  py::object converted;
  try {
    // The result is contiguous, which indexing through data() relies on: a slice like a[::2] is
    // copied together. An array that already fits is not copied, so it must not be changed by
    // another thread while the call runs. A single number becomes an array of length 1 and is
    // accepted.
    converted = py::module_::import("numpy").attr("ascontiguousarray")(value, "float64");
  } catch (const py::error_already_set& error) {
    throw py::value_error(std::string(name) + ": expected a one-dimensional array of numbers (" +
                          error.what() + ")");
  }
  auto array = converted.cast<py::array_t<double>>();
  if (array.ndim() != 1) {
    throw py::value_error(std::string(name) +
                          ": expected a one-dimensional array of numbers, not " +
                          std::to_string(array.ndim()) + " dimensions");
  }
  const double* data = array.data();
  for (py::ssize_t i = 0; i < array.size(); ++i) {
    // The first value that is NaN or infinite ends the check, named with its index from 0, as in
    // "x[3] is nan".
    if (!std::isfinite(data[i])) {
      throw py::value_error(std::string(name) + "[" + std::to_string(i) + "] is " +
                            (std::isnan(data[i]) ? "nan" : "infinite") +
                            ": every value must be finite");
    }
  }
  return array;
}

Result RunArrays(const py::object& x, const py::object& y, const py::object& refX,
                 const py::object& refY) {
  const auto xs = CheckedArray(x, "x");
  const auto ys = CheckedArray(y, "y");
  const auto rxs = CheckedArray(refX, "ref_x");
  const auto rys = CheckedArray(refY, "ref_y");
  if (xs.size() != ys.size()) {
    throw py::value_error("x and y differ in length: " + std::to_string(xs.size()) + " and " +
                          std::to_string(ys.size()));
  }
  // The lengths were found equal above, so this limit covers y too. Exactly SampleCapacity samples
  // are still accepted, and the limit keeps the later cast to int32_t from losing anything.
  if (xs.size() > SampleCapacity) {
    throw py::value_error("x: " + std::to_string(xs.size()) + " samples, more than the " +
                          std::to_string(SampleCapacity) + " a run takes");
  }
  // The pairs hold pointers, so the arrays are not copied, and the name travels along for the
  // message.
  for (const auto& [array, name] : {std::pair{&rxs, "ref_x"}, std::pair{&rys, "ref_y"}}) {
    if (array->size() != GridSize) {
      throw py::value_error(std::string(name) + ": " + std::to_string(array->size()) +
                            " reference points, where the grid has exactly " +
                            std::to_string(GridSize));
    }
  }
  std::optional<std::string> sample, reference;
  {
    py::gil_scoped_release released;
    // Only raw doubles are read here, which needs no lock; the four arrays above hold the
    // references that keep this memory alive.
    sample = embed::SampleFileText(xs.data(), ys.data(), static_cast<int32_t>(xs.size()));
    reference = embed::ReferenceFileText(rxs.data(), rys.data(), GridSize);
  }
  Result result = RunBytes(sample, reference);
  // These are the same strings that were run, not texts written a second time, so running them
  // again repeats the run.
  result.inputs = py::make_tuple(py::bytes(*sample), py::bytes(*reference));
  return result;
}

// The token is a Python object, so findings may be made and destroyed only with the interpreter's
// lock held.
struct Finding {
  std::string file;
  int64_t line;
  int64_t column;
  py::object token;
  std::string message;
  std::string severity;
};

std::vector<Finding> Check(const py::object& sample, const py::object& reference) {
  const auto sampleBytes = InputBytes(sample, "sample");
  const auto referenceBytes = InputBytes(reference, "reference");
  embed::Session& session = ThreadSession();
  // Declared outside the block because it is filled without the lock and turned into Python
  // objects after the lock is back.
  embed::CheckOutcome outcome;
  {
    py::gil_scoped_release released;
    Fill(session, sampleBytes, referenceBytes);
    outcome = session.Check();
  }
  std::vector<Finding> findings;
  for (const embed::Finding& f : outcome.findings) {
    // The token is passed on as bytes, since an input need not be valid text in any encoding. A
    // severity other than Error and Warning is reported as "note".
    findings.push_back(Finding{f.file, f.line, f.column, py::bytes(f.token), f.message,
                               f.severity == check::Severity::Error     ? "error"
                               : f.severity == check::Severity::Warning ? "warning"
                                                                        : "note"});
  }
  return findings;
}

}  // namespace

}  // namespace curves::python

// The classes are registered before the functions that return them, so that pybind11 can write
// their Python names into the functions' signatures.
PYBIND11_MODULE(curves, module) {
  using namespace curves::python;
  module.doc() =
      "The curves program in-process: the same result files, byte for byte, as the curves "
      "executable writes, from bytes, paths, file objects or numpy arrays.";
  module.attr("__version__") = CURVES_VERSION;

  // There is no constructor, so Python gets a Result only from the functions below. Read-only
  // means that an attribute cannot be assigned anew; the dict and the arrays behind the attributes
  // can still be changed in place.
  py::class_<Result>(module, "Result",
                     "What a run left: its exit status, the failure report, the result files "
                     "and parsed views of them (None where the run failed).")
      .def_readonly("status", &Result::status, "The exit status: 0 complete, 1 failed.")
      .def_readonly("report", &Result::report,
                    "The failure report's two lines (str, str), or None for a complete run.")
      .def_readonly("files", &Result::files,
                    "Each result file the run wrote, by name (CSTAT.txt, FD1.txt, FD2.txt, "
                    "FD3.txt), to its bytes exactly as the program writes them.")
      .def_readonly("mean", &Result::mean, "The mean difference as written (float).")
      .def_readonly("std", &Result::std, "The standard deviation as written (float).")
      .def_readonly("x", &Result::x, "Each sample x as FD1.txt writes it (float64 array).")
      .def_readonly("difference", &Result::difference,
                    "Each difference as FD1.txt writes it (float64 array).")
      .def_readonly("index", &Result::index,
                    "The nearest grid index of each point inside the grid (FD3.txt, int32).")
      .def_readonly("level", &Result::level,
                    "The level of each point inside the grid (FD3.txt, int32).")
      .def_readonly("mean_exact", &Result::mean_exact,
                    "The mean as computed, unrounded (numpy.longdouble where it is the "
                    "extended format, else None).")
      .def_readonly("std_exact", &Result::std_exact,
                    "The standard deviation as computed (numpy.longdouble, or None).")
      .def_readonly("x_exact", &Result::x_exact,
                    "The sample x values as read (longdouble array, or None).")
      .def_readonly("difference_exact", &Result::difference_exact,
                    "The differences as computed (longdouble array, or None).")
      .def_readonly("inputs", &Result::inputs,
                    "run_arrays only: the (sample, reference) file bytes it wrote and ran.")
      .def("__repr__", [](const Result& r) {
        // Gives, for example, "<curves.Result status=0 files=4>"; the contents are left out.
        return "<curves.Result status=" + std::to_string(r.status) +
               " files=" + std::to_string(r.files.size()) + ">";
      });

  py::class_<Finding>(module, "Finding", "One finding of curves-check.")
      .def_readonly("file", &Finding::file, "The input file's path, as a run opens it.")
      .def_readonly("line", &Finding::line, "The line, from 1; 0 for the file as a whole.")
      .def_readonly("column", &Finding::column, "The column in bytes, from 1; 0 for none.")
      .def_readonly("token", &Finding::token, "The bytes of the token there (bytes).")
      .def_readonly("message", &Finding::message, "The finding in words.")
      .def_readonly("severity", &Finding::severity, "\"error\", \"warning\" or \"note\".")
      .def("__repr__", [](const Finding& f) {
        // The position reads file:line:column, as in "<curves.Finding a.txt:3:7: error: text>".
        return "<curves.Finding " + f.file + ":" + std::to_string(f.line) + ":" +
               std::to_string(f.column) + ": " + f.severity + ": " + f.message + ">";
      });

  // Neither argument has a default, so an input that is not there has to be said with an explicit
  // None.
  module.def("run", &Run, py::arg("sample"), py::arg("reference"),
             R"(run(sample, reference) -> Result

Runs the program on the bytes of VeltoOutC.txt (sample) and VeltoOutB.txt (reference), each
given as bytes, a path, a binary file object, or None for a file that is not there. A failed
run is a Result with status 1 and its report, not an exception. Runs in memory: no file is
read or written but the paths given.)");
  module.def("run_arrays", &RunArrays, py::arg("x"), py::arg("y"), py::arg("ref_x"),
             py::arg("ref_y"),
             R"(run_arrays(x, y, ref_x, ref_y) -> Result

Writes the two input files from arrays (the count line from the length, each value in the
shortest text that reads back as the same double) and runs the program on them as run() does.
result.inputs holds the (sample, reference) bytes it made, for archiving and rerunning with the
program. ValueError, naming the array and index, before anything runs: lengths that differ,
more than 10,000 samples, not exactly 1,000 reference points, NaN or infinity.)");
  module.def("run_directory", &RunDirectory, py::arg("path"),
             R"(run_directory(path) -> Result

Runs the program with path as its working directory, as the executable runs there: it reads
path/NORV/VeltoOutC.txt and VeltoOutB.txt and writes the result files there, with the same
locks, and the report is returned (not printed). files holds what the run left in the result
files it wrote. The process's working directory stays as it is. OSError where path cannot be
opened as a directory.)");
  // The vector of findings becomes a Python list through pybind11/stl.h; without that header the
  // call would compile but fail when it converts its result.
  module.def("check", &Check, py::arg("sample"), py::arg("reference"),
             R"(check(sample, reference) -> list of Finding

curves-check's findings on the two inputs (given as run() takes them): what a run would stop
at, and what it would read without complaint but likely not as meant. No error among them
means a run completes.)");
}
