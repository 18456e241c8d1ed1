#!/usr/bin/env python3
"""Writes the example data set: a reference curve of 1,000 ascending points and a sample of
10,000 points measured against it, both with CR LF line ends.

The reference is an absorption-like curve over 380..780 (three bands on a sloping baseline);
the sample is the same curve shifted and scaled a little, with noise, at x values drawn over a
slightly wider range so that some points fall outside the grid. Numbers are written in the
forms real instruments export: fixed, scientific with E, and a few with lower-case e.
Run: tools/make_example_data.py data/NORV
"""
import math
import random
import sys
from pathlib import Path


def curve(x):
    baseline = 0.05 + 0.0002 * (x - 380.0)
    bands = (0.8 * math.exp(-((x - 450.0) / 18.0) ** 2)
             + 0.45 * math.exp(-((x - 540.0) / 30.0) ** 2)
             + 0.25 * math.exp(-((x - 660.0) / 12.0) ** 2))
    return baseline + bands


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "data/NORV")
    out.mkdir(parents=True, exist_ok=True)
    rng = random.Random(20261220)

    grid = []
    for j in range(1000):
        x = 380.0 + 400.0 * j / 999.0
        grid.append((x, curve(x)))
    with open(out / "VeltoOutB.txt", "wb") as f:
        for x, y in grid:
            f.write(f"{x:.6f} {y:.9f}\r\n".encode())

    with open(out / "VeltoOutC.txt", "wb") as f:
        f.write(b"10000\r\n")
        for i in range(10000):
            x = rng.uniform(376.0, 784.0)
            y = 1.08 * curve(x - 2.5) + rng.gauss(0.0, 0.01)
            if i % 7 == 0:
                text = f"{x:.4f}  {y:.6E}"
            elif i % 11 == 0:
                text = f"{x:.3f}\t{y:.5e}"
            else:
                text = f"{x:.6f} {y:.8f}"
            f.write(text.encode() + b"\r\n")


if __name__ == "__main__":
    main()
