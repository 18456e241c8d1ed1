#!/usr/bin/python3
"""tools/plot-results on the example run: the picture has its size and three panels with data;
result files that are not of one complete run of the present inputs are refused by file and
line; a hexadecimal count is read as the program reads it.

    plot_results_test.py PLOT-RESULTS CURVES CURVES-CHECK NORV-DIRECTORY WORK-DIRECTORY

Exit 0 passed, 1 failed, 77 skipped (no matplotlib for /usr/bin/python3).
"""

import os
import shutil
import subprocess
import sys

SKIP = 77
WIDTH, HEIGHT = 800, 900  # the script's 8 x 9 inches at 100 dots per inch

# Matplotlib's default colours, which the script gives its data.
BLUE, RED, GREEN, PURPLE = (31, 119, 180), (214, 39, 40), (44, 160, 44), (148, 103, 189)


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def frame_edges(pixels):
    """Vertical runs of black pixels longer than a fifth of the height: the left and right
    edges of each panel's frame. Gives (column, first row, last row) for each run."""
    runs = []
    height, width = len(pixels), len(pixels[0])
    for column in range(width):
        start = None
        for row in range(height + 1):
            dark = row < height and all(c < 0.15 for c in pixels[row][column][:3])
            if dark and start is None:
                start = row
            elif not dark and start is not None:
                if row - start > height // 5:
                    runs.append((column, start, row - 1))
                start = None
    # A frame line may be two pixels wide: keep one run per line.
    merged = []
    for run in runs:
        if merged and run[0] - merged[-1][0] <= 2 and abs(run[1] - merged[-1][1]) <= 2:
            continue
        merged.append(run)
    return merged


def count_colour(pixels, top, bottom, left, right, colour):
    want = [c / 255.0 for c in colour]
    n = 0
    for row in range(top, bottom + 1):
        for column in range(left, right + 1):
            if all(abs(p - w) < 0.06 for p, w in zip(pixels[row][column][:3], want)):
                n += 1
    return n


def run_in(directory, program):
    done = subprocess.run([program], cwd=directory, capture_output=True)
    if done.returncode != 0:
        fail("%s in %s ended with %d: %r" % (program, directory, done.returncode, done.stdout))


def copy_run(norv, work, name):
    """A copy of the example run's directory: WORK/NAME/NORV."""
    copy = os.path.join(work, name, "NORV")
    shutil.copytree(norv, copy)
    return copy


def change_sample(norv, old, new):
    path = os.path.join(norv, "VeltoOutC.txt")
    with open(path, "rb") as f:
        text = f.read()
    if old not in text:
        fail("%r is not in the example's sample file" % old)
    with open(path, "wb") as f:
        f.write(text.replace(old, new, 1))


def refusals(plot_results, curves, checker, norv, work):
    command = [plot_results, "--checker", checker]
    # Each case: a directory made from the example run, and the start of the refusal it must
    # give (file and line), or None where the picture must be drawn.
    cases = []

    # A failed run that could not create FD3.txt: the old FD3.txt beside the new FD1 and FD2.
    mixed = copy_run(norv, work, "old-fd3")
    change_sample(mixed, b"1.021011E-01", b"1.021011E+00")  # a new largest y
    run_in(os.path.dirname(mixed), curves)
    shutil.copy(os.path.join(norv, "FD3.txt"), os.path.join(mixed, "FD3.txt"))
    cases.append(("old FD3.txt", mixed, os.path.join(mixed, "FD3.txt") + ":"))

    # A CSTAT.txt of another run with the same count.
    other = copy_run(norv, work, "other-cstat")
    change_sample(other, b"1.021011E-01", b"1.071011E-01")
    run_in(os.path.dirname(other), curves)
    foreign = copy_run(norv, work, "foreign-cstat")
    shutil.copy(os.path.join(other, "CSTAT.txt"), os.path.join(foreign, "CSTAT.txt"))
    cases.append(("CSTAT.txt of another run", foreign, os.path.join(foreign, "CSTAT.txt") + ":2:"))

    # A file cut inside its last number.
    cut = copy_run(norv, work, "cut")
    path = os.path.join(cut, "FD2.txt")
    os.truncate(path, os.path.getsize(path) - 9)
    cases.append(("FD2.txt cut", cut, path + ":10000: the file ends inside this line"))

    # FD1's x column that is not the sample's: the inputs changed after the run.
    moved = copy_run(norv, work, "moved-x")
    change_sample(moved, b"623.8982 ", b"623.8983 ")
    cases.append(("changed sample x", moved, os.path.join(moved, "FD1.txt") + ":2: x "))

    # Bad input: the checker's own finding, with file and line.
    bad = copy_run(norv, work, "bad-input")
    change_sample(bad, b"623.8982 ", b"623,8982 ")
    cases.append(("decimal comma", bad, "NORV/VeltoOutC.txt:2:1: error: "))

    # A hexadecimal count, as the program reads it: drawn.
    hexadecimal = copy_run(norv, work, "hex-count")
    change_sample(hexadecimal, b"10000\r\n", b"$2710\r\n")
    run_in(os.path.dirname(hexadecimal), curves)
    cases.append(("hexadecimal count", hexadecimal, None))

    for name, directory, refusal in cases:
        picture = os.path.join(work, name.replace(" ", "-") + ".png")
        done = subprocess.run(command + [directory, picture], capture_output=True, text=True)
        if refusal is None:
            if done.returncode != 0 or not os.path.exists(picture):
                fail("%s: status %d, %r" % (name, done.returncode, done.stderr))
            continue
        if done.returncode != 1 or refusal not in done.stderr or "Traceback" in done.stderr:
            fail("%s: status %d and %r, wanted a refusal with %r"
                 % (name, done.returncode, done.stderr, refusal))
        if os.path.exists(picture):
            fail("%s: drawn although refused" % name)

    done = subprocess.run([plot_results, "--help"], capture_output=True, text=True)
    if done.returncode != 0 or "usage: plot-results" not in done.stdout or done.stderr:
        fail("--help gave status %d, %r on stdout" % (done.returncode, done.stdout[:80]))


def check_panels(image, picture, least):
    """The picture has its size and three panels, each with at least `least` pixels of each
    of its data's colours inside its frame."""
    pixels = image.imread(picture).tolist()
    if (len(pixels[0]), len(pixels)) != (WIDTH, HEIGHT):
        fail("picture is %d x %d, not %d x %d" % (len(pixels[0]), len(pixels), WIDTH, HEIGHT))

    edges = frame_edges(pixels)
    if len(edges) != 6:
        fail("%s: expected 3 panels (6 vertical frame edges), found edges %s" % (picture, edges))
    # Panels top to bottom: the left edge and the right edge of each share their rows.
    lefts = sorted((e for e in edges if e[0] < WIDTH // 2), key=lambda e: e[1])
    rights = sorted((e for e in edges if e[0] >= WIDTH // 2), key=lambda e: e[1])
    if len(lefts) != 3 or len(rights) != 3:
        fail("%s: panel edges are not three on each side: %s" % (picture, edges))
    expected = [("sample points and reference curve", [BLUE, RED]),
                ("differences", [GREEN]), ("levels", [PURPLE])]
    for (left, top, bottom), (right, _, _), (name, colours) in zip(lefts, rights, expected):
        for colour in colours:
            n = count_colour(pixels, top, bottom, left + 1, right - 1, colour)
            if n < least:
                fail("%s: the %s panel has only %d pixels of colour %s"
                     % (picture, name, n, colour))


def few_points(image, plot_results, curves, checker, norv, work):
    """Three sample points, far from the curve: each panel's three markers are big enough to
    find (a crowd's one-point dots would give a few pixels each)."""
    three = copy_run(norv, work, "three-points")
    with open(os.path.join(three, "VeltoOutC.txt"), "wb") as f:
        f.write(b"3\r\n450 2.0\r\n550 2.5\r\n650 3.0\r\n")
    run_in(os.path.dirname(three), curves)
    picture = os.path.join(work, "three-points.png")
    done = subprocess.run([plot_results, "--checker", checker, three, picture],
                          capture_output=True, text=True)
    if done.returncode != 0:
        fail("three points: plot-results ended with %d: %s" % (done.returncode, done.stderr))
    check_panels(image, picture, 3 * 20)


def main(plot_results, curves, checker, norv, work):
    try:
        import matplotlib.image
    except ImportError:
        print("SKIPPED: /usr/bin/python3 has no matplotlib (Debian: python3-matplotlib)")
        sys.exit(SKIP)

    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    picture = os.path.join(work, "example.png")
    done = subprocess.run([plot_results, "--checker", checker, norv, picture],
                          capture_output=True, text=True)
    if done.returncode != 0:
        fail("plot-results ended with %d: %s" % (done.returncode, done.stderr))

    check_panels(matplotlib.image, picture, 200)
    few_points(matplotlib.image, plot_results, curves, checker, norv, work)
    refusals(plot_results, curves, checker, norv, work)
    print("passed: %s is %d x %d with three panels" % (picture, WIDTH, HEIGHT))


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
