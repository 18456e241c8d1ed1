# Calls from many threads at once: each has its own run state, and every result is the
# program's, byte for byte; the checker's findings, made between the runs, are as made alone.
import concurrent.futures

import curves
from conftest import linear, native_run

DATA_SETS = 64
THREADS = 8
RUNS = 500


def data_set(k):
    n = 2 + k % 9
    sample = b"%d\r\n" % n + b"".join(b"%d.%d %d\r\n" % (k + 3 * i, i, 7 * k - i * i) for i in range(n))
    if k % 16 == 5:
        sample = sample.replace(b"\r\n", b",\r\n", 2)  # a failure: invalid numeric input
    return sample, linear(1000)


def test_many_threads_give_the_programs_bytes():
    expected = []
    for k in range(DATA_SETS):
        sample, reference = data_set(k)
        native = native_run("threads-%d" % k, {"VeltoOutC.txt": sample, "VeltoOutB.txt": reference})
        expected.append((native.status, native.written))
    assert {status for status, _ in expected} == {0, 1}
    findings = [[str(f) for f in curves.check(*data_set(k))] for k in range(DATA_SETS)]

    def worker(t):
        mismatches = 0
        for i in range(RUNS):
            k = (t * 7 + i) % DATA_SETS
            result = curves.run(*data_set(k))
            mismatches += (result.status, result.files) != expected[k]
            if i % 10 == t:
                mismatches += [str(f) for f in curves.check(*data_set(k))] != findings[k]
        return mismatches

    with concurrent.futures.ThreadPoolExecutor(THREADS) as pool:
        assert list(pool.map(worker, range(THREADS))) == [0] * THREADS
