#!/usr/bin/python3
"""The Python module against the executable, measured side by side in one run.

  python_module.py CURVES DATA_DIR WORK_DIR [SMALL_RUNS]

1. SMALL_RUNS (10,000) runs of a small data set (3 points against the 1,000-point grid)
   through curves.run, against the same runs of the executable from Python, one subprocess per
   data set with its NORV/ written before and its four result files read after. Blocks of
   each alternate, so that a change in the machine's load falls on both. Target: the module
   at least 20 times faster.
2. One maximum-size run (the example data, 10,000 points): the CPU time of curves.run against
   that of the executable (user + system of the child), median of 21 alternating pairs.
   Target: within 1.1 times the executable's.
Both runs' bytes are compared as they are timed; a difference stops the benchmark.
"""
import os
import pathlib
import resource
import statistics
import subprocess
import sys
import time

import curves

SMALL_TARGET = 20.0
LARGE_TARGET = 1.1
LARGE_PAIRS = 21
RESULTS = ["CSTAT.txt", "FD1.txt", "FD2.txt", "FD3.txt"]


def main():
    program, data, work = os.path.abspath(sys.argv[1]), pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    small_runs = int(sys.argv[4]) if len(sys.argv) > 4 else 10000
    norv = work / "NORV"
    norv.mkdir(parents=True, exist_ok=True)
    reference = b"".join(b"%d %d\r\n" % (i, 10 * i) for i in range(1, 1001))
    samples = [b"3\r\n2.5 %d\r\n3 20\r\n-4 7.5\r\n" % (30 + k % 97) for k in range(small_runs)]

    def by_subprocess(sample, ref):
        (norv / "VeltoOutC.txt").write_bytes(sample)
        (norv / "VeltoOutB.txt").write_bytes(ref)
        status = subprocess.run([program], cwd=work, stdout=subprocess.DEVNULL).returncode
        return status, {name: (norv / name).read_bytes() for name in RESULTS}

    # 1. Many small runs, in alternating blocks.
    block = max(1, small_runs // 20)
    module_seconds = process_seconds = 0.0
    for start in range(0, small_runs, block):
        chunk = samples[start:start + block]
        t = time.perf_counter()
        module_results = [curves.run(s, reference) for s in chunk]
        module_seconds += time.perf_counter() - t
        t = time.perf_counter()
        process_results = [by_subprocess(s, reference) for s in chunk]
        process_seconds += time.perf_counter() - t
        for m, (status, files) in zip(module_results, process_results):
            if (m.status, m.files) != (status, files):
                sys.exit("python_module.py: the module's bytes differ from the executable's")
    ratio = process_seconds / module_seconds
    print(f"{small_runs} small runs: module {module_seconds:.3f} s ({1e6 * module_seconds / small_runs:.0f} us a run), "
          f"subprocess {process_seconds:.3f} s ({1e6 * process_seconds / small_runs:.0f} us a run): "
          f"{ratio:.1f} times faster (target at least {SMALL_TARGET:g}): {'met' if ratio >= SMALL_TARGET else 'NOT met'}")

    # 2. One maximum-size run, CPU time, in pairs.
    sample, ref = (data / "VeltoOutC.txt").read_bytes(), (data / "VeltoOutB.txt").read_bytes()
    (norv / "VeltoOutC.txt").write_bytes(sample)
    (norv / "VeltoOutB.txt").write_bytes(ref)
    expected = curves.run(sample, ref).files
    ratios, module_cpu, program_cpu = [], [], []
    for _ in range(LARGE_PAIRS):
        t = time.process_time()
        result = curves.run(sample, ref)
        m = time.process_time() - t
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run([program], cwd=work, stdout=subprocess.DEVNULL, check=True)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        p = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        if result.files != expected or {n: (norv / n).read_bytes() for n in RESULTS} != expected:
            sys.exit("python_module.py: the maximum-size run's bytes differ")
        module_cpu.append(m)
        program_cpu.append(p)
        ratios.append(m / p if p > 0 else float("inf"))
    ratio = statistics.median(ratios)
    print(f"one maximum-size run (10,000 points), CPU: module {1e3 * statistics.median(module_cpu):.2f} ms, "
          f"executable {1e3 * statistics.median(program_cpu):.2f} ms: {ratio:.2f} times the executable's "
          f"(median of {LARGE_PAIRS} pairs; target at most {LARGE_TARGET:g}): {'met' if ratio <= LARGE_TARGET else 'NOT met'}")


if __name__ == "__main__":
    main()
