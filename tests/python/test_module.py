# The module against the program: the same statuses, reports and result files byte for byte,
# the parsed views equal to the files' text, the checker's findings, and misuse.
import ctypes
import os
import ctypes.util
import re
import subprocess

import numpy as np
import pytest

import curves
from conftest import CASES, CHECK, CURVES, DATA, WORK, contents, linear, make_directory, native_run, report_text

EXAMPLE = ((DATA / "VeltoOutC.txt").read_bytes(), (DATA / "VeltoOutB.txt").read_bytes())


def report_bytes(result):
    if result.report is None:
        return b""
    return (result.report[0] + "\n" + result.report[1] + "\r\n").encode("latin-1")


def assert_same_as_native(result, native):
    assert result.status == native.status
    assert report_text(report_bytes(result)) == report_text(native.stdout)
    assert result.files == native.written


def test_version_is_the_programs():
    out = subprocess.run([CURVES, "--version"], capture_output=True, text=True, check=True).stdout
    assert out.split()[1] == curves.__version__


def test_example_data_gives_the_programs_bytes():
    result = curves.run(*EXAMPLE)
    native = native_run("example", {"VeltoOutC.txt": EXAMPLE[0], "VeltoOutB.txt": EXAMPLE[1]})
    assert native.status == 0 and result.report is None
    assert list(result.files) == ["CSTAT.txt", "FD1.txt", "FD2.txt", "FD3.txt"]
    assert_same_as_native(result, native)


# Every end-to-end case with a NORV/ that holds files, not directories, in the inputs' places:
# run takes the inputs as bytes (None for one that is missing).
RUN_CASES = [(name, files) for name, files in CASES
             if files is not None and not any(n.endswith("/") for n in files if n.startswith("Velto"))]


@pytest.mark.parametrize("name,files", RUN_CASES, ids=[c[0] for c in RUN_CASES])
def test_every_case_gives_the_programs_bytes(name, files):
    native = native_run(name, files)
    if any(n.endswith("/") for n in files):
        pytest.skip("a directory in a result file's place is a case of the fixed directory")
    result = curves.run(files.get("VeltoOutC.txt"), files.get("VeltoOutB.txt"))
    assert_same_as_native(result, native)


def test_the_report_names_the_module_and_an_offset_in_it():
    result = curves.run(None, linear(1000))
    assert result.status == 1
    assert re.fullmatch(r"Exception EInOutError in module curves\.\S+\.so at [0-9A-F]{8,}\.", result.report[0])
    assert result.report[1] == "File not found."
    assert result.files == {} and result.mean is None and result.x is None


def test_views_equal_the_files_text():
    result = curves.run(*EXAMPLE)
    stats = result.files["CSTAT.txt"].decode().split("\r\n")
    assert (result.mean, result.std) == (float(stats[1]), float(stats[2]))
    rows = result.files["FD1.txt"].decode().split("\r\n")[1:-1]
    assert len(rows) == int(stats[0]) == len(result.x)
    assert result.x.dtype == np.float64 and result.difference.dtype == np.float64
    assert [float(r.split(",")[0]) for r in rows] == result.x.tolist()
    assert [float(r.split(",")[1]) for r in rows] == result.difference.tolist()
    grid = [r.split() for r in result.files["FD3.txt"].decode().split("\r\n")[1:-1]]
    assert [int(i) for i, _ in grid] == result.index.tolist()
    assert [int(lv) for _, lv in grid] == result.level.tolist()


@pytest.mark.skipif(np.finfo(np.longdouble).nmant != 63, reason="numpy's longdouble is not the extended format here")
def test_exact_values_round_to_the_written_ones():
    result = curves.run(*EXAMPLE)
    assert result.x_exact.dtype == np.longdouble
    # The written form has 15 significant digits: the exact value lies within one unit of the
    # last of them (the program's own form, not printf's, rounds it).
    def close(exact, written):
        unit = 10.0 ** (np.floor(np.log10(abs(written))) - 14) if written else 0.0
        return abs(float(exact) - written) <= unit
    assert isinstance(result.mean_exact, np.longdouble)
    assert close(result.mean_exact, result.mean) and close(result.std_exact, result.std)
    assert all(close(e, w) for e, w in zip(result.difference_exact, result.difference))
    assert np.array_equal(result.x_exact, result.x_exact.astype(np.float64).astype(np.longdouble))
    assert not np.array_equal(result.difference_exact, result.difference.astype(np.longdouble))
    # The mean and standard deviation as the run makes them, each step rounded to 64 bits: the
    # values given are those, not their nearest doubles.
    total = np.longdouble(0)
    for d in result.difference_exact:
        total = total + d
    mean = total / np.longdouble(len(result.difference_exact))
    squares = np.longdouble(0)
    for d in result.difference_exact:
        squares = squares + (d - mean) * (d - mean)
    std = np.sqrt(squares / np.longdouble(len(result.difference_exact) - 1))
    assert (result.mean_exact, result.std_exact) == (mean, std)
    assert result.mean_exact != np.longdouble(float(result.mean_exact)) or result.std_exact != np.longdouble(float(result.std_exact))


def test_check_gives_curves_checks_findings(tmp_path):
    sample = b"10 000\r\n" + EXAMPLE[0].split(b"\r\n", 1)[1]
    sample = sample.replace(b"\r\n", b"\r\n", 1)
    lines = EXAMPLE[0].split(b"\r\n")
    lines[6] = lines[6].replace(b".", b",", 1)
    for data in [sample, b"\r\n".join(lines), b"\xef\xbb\xbf1\r\n1 2\r\n"]:
        make_directory(tmp_path, {"VeltoOutC.txt": data, "VeltoOutB.txt": EXAMPLE[1]})
        native = subprocess.run([CHECK], cwd=tmp_path, capture_output=True)
        findings = curves.check(data, EXAMPLE[1])
        text = "".join(
            f"{f.file}:{f.line}{':' + str(f.column) if f.column else ''}: {f.severity}: {f.message}\n"
            if f.line else f"{f.file}: {f.severity}: {f.message}\n" for f in findings)
        assert native.stdout.decode("latin-1").startswith(text)
        assert (native.returncode == 0) == all(f.severity != "error" for f in findings)
    bom = curves.check(b"\xef\xbb\xbf1\r\n1 2\r\n", EXAMPLE[1])[0]
    assert (bom.line, bom.column, bom.token, bom.severity) == (1, 1, b"\xef\xbb\xbf1", "error")


def test_inputs_from_paths_and_file_objects():
    by_bytes = curves.run(*EXAMPLE)
    by_path = curves.run(str(DATA / "VeltoOutC.txt"), DATA / "VeltoOutB.txt")
    with open(DATA / "VeltoOutC.txt", "rb") as sample:
        by_file = curves.run(sample, bytearray(EXAMPLE[1]))
    assert by_bytes.files == by_path.files == by_file.files


@pytest.mark.parametrize("args,exception,words", [
    ((123, b""), TypeError, "sample: expected bytes"),
    ((b"", 1.5), TypeError, "reference: expected bytes"),
    ((str(WORK / "no-such-file"), b""), FileNotFoundError, "no-such-file"),
])
def test_misuse_raises(args, exception, words):
    with pytest.raises(exception, match=words):
        curves.run(*args)


def test_text_file_object_is_refused():
    with open(DATA / "VeltoOutC.txt", encoding="latin-1") as text:
        with pytest.raises(TypeError, match="binary mode"):
            curves.run(text, EXAMPLE[1])


# Inputs whose reading and levels round differently when rounding upward.
ROUNDING_SAMPLES = [b"2\r\n1 1.7976931348623158e308\r\n2 3\r\n",
                    b"2\r\n1 2.2250738585072014e-308\r\n2 -1.7976931348623157e308\r\n"]


def test_the_callers_rounding_mode_changes_nothing_and_is_given_back():
    libm = ctypes.CDLL(ctypes.util.find_library("m"))
    upward = 0x800  # FE_UPWARD on x86-64
    calls = [lambda: curves.run(*EXAMPLE).files] + [
        (lambda s: lambda: [str(f) for f in curves.check(s, linear(1000))])(s) for s in ROUNDING_SAMPLES]
    expected = [call() for call in calls]
    nearest = libm.fegetround()
    assert libm.fesetround(upward) == 0
    try:
        for call, want in zip(calls, expected):
            assert call() == want
            assert libm.fegetround() == upward
    finally:
        libm.fesetround(nearest)


@pytest.mark.parametrize("name,files", CASES, ids=[c[0] for c in CASES])
def test_every_case_in_a_directory_gives_the_programs_bytes(name, files, work):
    native = native_run(name, files)
    root = work / "module" / re.sub(r"\W+", "-", name)
    make_directory(root, files)
    result = curves.run_directory(root)
    assert result.status == native.status
    assert report_text(report_bytes(result)) == report_text(native.stdout)
    assert contents(root) == native.files
    assert result.files == native.written


def test_run_directory_leaves_the_working_directory_and_refuses_a_missing_one(work):
    here = os.getcwd()
    with pytest.raises(FileNotFoundError):
        curves.run_directory(work / "no-such-directory")
    assert os.getcwd() == here


# The token each finding stands at, by line ends of each kind and in either file.
@pytest.mark.parametrize("sample,reference,file,line,column,token", [
    (b"1\r\n1,5 2\r\n", None, "VeltoOutC.txt", 2, 1, b"1,5"),
    (b"2\r\n1 1e5000\r\n2 3\r\n", None, "VeltoOutC.txt", 2, 3, b"1e5000"),
    (b"1 7\r\n1 2\r\n", None, "VeltoOutC.txt", 1, 3, b"7"),
    (b"2\r1 5\r2 x7\x1a", None, "VeltoOutC.txt", 3, 3, b"x7"),
    (b"3\n1 5\n2 6\n3 y\n", None, "VeltoOutC.txt", 4, 3, b"y"),
    (b"1\r\n1 2\r\n", linear(1000).replace(b"3 30\r\n", b"3 4,0\r\n", 1), "VeltoOutB.txt", 3, 3, b"4,0"),
])
def test_the_token_at_a_finding(sample, reference, file, line, column, token):
    findings = curves.check(sample, reference if reference is not None else linear(1000))
    found = next(f for f in findings if f.severity in ("error", "warning"))
    assert (found.file.endswith(file), found.line, found.column, found.token) == (True, line, column, token)


def test_runs_in_a_directory_leave_no_descriptor_behind_and_close_none_of_the_callers(work):
    complete, failing = work / "module" / "descriptors-complete", work / "module" / "descriptors-failing"
    make_directory(complete, {"VeltoOutC.txt": EXAMPLE[0], "VeltoOutB.txt": EXAMPLE[1]})
    make_directory(failing, {"VeltoOutC.txt": EXAMPLE[0][:200].rsplit(b"\r\n", 1)[0] + b"\r\n", "VeltoOutB.txt": EXAMPLE[1]})
    descriptors = lambda: len(os.listdir("/proc/self/fd"))
    before = descriptors()
    for root, status in [(complete, 0), (failing, 1)] * 10:
        assert curves.run_directory(root).status == status
    assert descriptors() == before
    root = failing
    with open(DATA / "VeltoOutC.txt", "rb") as mine:  # takes the lowest free descriptor
        curves.run_directory(root)
        assert mine.read(10) == EXAMPLE[0][:10]
