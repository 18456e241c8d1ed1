#!/usr/bin/python3
"""tools/plot-results on the example run: the picture has its size and three panels with data.

    plot_results_test.py PLOT-RESULTS NORV-DIRECTORY WORK-DIRECTORY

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


def main(plot_results, norv, work):
    try:
        import matplotlib.image
    except ImportError:
        print("SKIPPED: /usr/bin/python3 has no matplotlib (Debian: python3-matplotlib)")
        sys.exit(SKIP)

    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    picture = os.path.join(work, "example.png")
    done = subprocess.run([plot_results, norv, picture], capture_output=True, text=True)
    if done.returncode != 0:
        fail("plot-results ended with %d: %s" % (done.returncode, done.stderr))

    pixels = matplotlib.image.imread(picture).tolist()
    if (len(pixels[0]), len(pixels)) != (WIDTH, HEIGHT):
        fail("picture is %d x %d, not %d x %d" % (len(pixels[0]), len(pixels), WIDTH, HEIGHT))

    edges = frame_edges(pixels)
    if len(edges) != 6:
        fail("expected 3 panels (6 vertical frame edges), found edges %s" % edges)
    # Panels top to bottom: the left edge and the right edge of each share their rows.
    lefts = sorted((e for e in edges if e[0] < WIDTH // 2), key=lambda e: e[1])
    rights = sorted((e for e in edges if e[0] >= WIDTH // 2), key=lambda e: e[1])
    if len(lefts) != 3 or len(rights) != 3:
        fail("panel edges are not three on each side: %s" % edges)
    expected = [("sample points and reference curve", [BLUE, RED]),
                ("differences", [GREEN]), ("levels", [PURPLE])]
    for (left, top, bottom), (right, _, _), (name, colours) in zip(lefts, rights, expected):
        for colour in colours:
            n = count_colour(pixels, top, bottom, left + 1, right - 1, colour)
            if n < 200:
                fail("the %s panel has only %d pixels of colour %s" % (name, n, colour))

    # A directory that is not a complete run: a plain message and a failure status.
    broken = os.path.join(work, "NORV")
    shutil.copytree(norv, broken)
    os.remove(os.path.join(broken, "FD3.txt"))
    done = subprocess.run([plot_results, broken, os.path.join(work, "broken.png")],
                          capture_output=True, text=True)
    if done.returncode == 0 or "FD3.txt" not in done.stderr:
        fail("a missing FD3.txt gave status %d and %r" % (done.returncode, done.stderr))
    print("passed: %s is %d x %d with three panels" % (picture, WIDTH, HEIGHT))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
