# run_arrays: the input files it writes read back as the arrays given, run as run() runs them,
# and bad arrays are refused before anything runs, naming the array and the index.
import ctypes
import ctypes.util

import numpy as np
import pytest

import curves
from conftest import native_run

GRID_X = np.linspace(0.0, 999.0, 1000)
GRID_Y = np.sin(GRID_X / 50.0) * 3.0


def test_written_inputs_read_back_as_the_arrays_and_run_as_the_program():
    rng = np.random.default_rng(25)
    x = rng.uniform(-10.0, 1010.0, 500)
    y = rng.normal(0.0, 2.0, 500) * 10.0 ** rng.integers(-20, 20, 500)
    result = curves.run_arrays(x, y, GRID_X, GRID_Y)
    sample, reference = result.inputs
    assert sample.startswith(b"500\r\n") and reference.count(b"\r\n") == 1000
    assert result.files == curves.run(sample, reference).files
    native = native_run("arrays", {"VeltoOutC.txt": sample, "VeltoOutB.txt": reference})
    assert result.status == native.status == 0 and result.files == native.written
    if result.x_exact is not None:
        assert np.array_equal(result.x_exact, x.astype(np.longdouble))


def test_shortest_forms():
    result = curves.run_arrays([0.1, -0.0, 1e-30, 2.0], [5e-324, 1.7976931348623157e308, 3.0, 1.0], GRID_X, GRID_Y)
    lines = result.inputs[0].split(b"\r\n")
    assert lines[:5] == [b"4", b"0.1 5e-324", b"-0 1.7976931348623157e+308", b"1e-30 3", b"2 1"]


# Doubles whose shortest text the run's conversion (which rounds twice) reads as a neighbour:
# they are written with more digits, which it reads back exactly.
MISREAD_SHORTEST = [5.808330115513288e-164, 6.89214912950418e+269, 1.812408169545165e-299]


def test_values_whose_shortest_text_reads_back_otherwise_get_a_longer_one():
    result = curves.run_arrays(MISREAD_SHORTEST, [1.0, 2.0, 3.0], GRID_X, GRID_Y)
    texts = [line.split(b" ")[0].decode() for line in result.inputs[0].split(b"\r\n")[1:4]]
    assert texts == ["5.8083301155132876e-164", "6.892149129504179e+269", "1.8124081695451649e-299"]
    assert [float(t) for t in texts] == MISREAD_SHORTEST
    if result.x_exact is not None:
        assert result.x_exact.tolist() == MISREAD_SHORTEST


def test_the_written_inputs_do_not_follow_the_callers_rounding():
    libm = ctypes.CDLL(ctypes.util.find_library("m"))
    expected = curves.run_arrays(MISREAD_SHORTEST, [1.0, 2.0, 3.0], GRID_X, GRID_Y).inputs
    nearest = libm.fegetround()
    assert libm.fesetround(0x800) == 0  # FE_UPWARD on x86-64
    try:
        assert curves.run_arrays(MISREAD_SHORTEST, [1.0, 2.0, 3.0], GRID_X, GRID_Y).inputs == expected
        assert libm.fegetround() == 0x800
    finally:
        libm.fesetround(nearest)


ok = np.ones(3)
grid = np.ones(1000)


@pytest.mark.parametrize("args,words", [
    ((np.ones(3), np.ones(4), grid, grid), r"x and y differ in length: 3 and 4"),
    ((np.ones(10001), np.ones(10001), grid, grid), r"x: 10001 samples, more than the 10000"),
    ((ok, ok, np.ones(999), grid), r"ref_x: 999 reference points, where the grid has exactly 1000"),
    ((ok, ok, grid, np.ones(1001)), r"ref_y: 1001 reference points"),
    (([1.0, np.nan, 2.0], ok, grid, grid), r"x\[1\] is nan"),
    ((ok, [1.0, 2.0, np.inf], grid, grid), r"y\[2\] is infinite"),
    ((ok, ok, np.r_[grid[:999], -np.inf], grid), r"ref_x\[999\] is infinite"),
    ((ok, ok, grid, np.r_[np.nan, grid[1:]]), r"ref_y\[0\] is nan"),
    ((np.ones((3, 1)), ok, grid, grid), r"x: expected a one-dimensional array"),
    ((["a", "b", "c"], ok, grid, grid), r"x: expected a one-dimensional array"),
])
def test_bad_arrays_are_refused(args, words):
    with pytest.raises(ValueError, match=words):
        curves.run_arrays(*args)


def test_a_failed_run_from_arrays_is_a_result():
    result = curves.run_arrays([1.0], [2.0], GRID_X, GRID_Y)
    assert result.status == 1 and result.report[1] == "Invalid floating point operation."
    assert result.inputs[0] == b"1\r\n1 2\r\n"
