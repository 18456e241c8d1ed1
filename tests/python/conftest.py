# What the tests share: the module under test (from the build tree, on PYTHONPATH), this
# tree's curves and curves-check, and the end-to-end cases of tests/end_to_end/cases.json.
import json
import os
import pathlib
import re
import shutil
import subprocess

import pytest

CURVES = os.environ["CURVES_EXECUTABLE"]
CHECK = os.environ["CURVES_CHECK"]
DATA = pathlib.Path(os.environ["CURVES_DATA"])
WORK = pathlib.Path(os.environ["CURVES_WORK"])


def linear(n):
    return b"".join(b"%d %d\r\n" % (i, 10 * i) for i in range(1, n + 1))


def file_bytes(value):
    if isinstance(value, str):
        return value.encode("latin-1")
    if "example" in value:
        return (DATA / value["example"]).read_bytes()
    return linear(value["linear"])


def load_cases():
    doc = json.loads(pathlib.Path(os.environ["CURVES_CASES"]).read_text())
    return [(c["name"], None if c["files"] is None else {k: file_bytes(v) for k, v in c["files"].items()})
            for c in doc["cases"]]


CASES = load_cases()


def make_directory(root, files):
    shutil.rmtree(root, ignore_errors=True)
    root.mkdir(parents=True)
    if files is None:
        return
    norv = root / "NORV"
    norv.mkdir()
    for name, content in files.items():
        if name.endswith("/"):
            (norv / name).mkdir()
        else:
            (norv / name).write_bytes(content)


def contents(root):
    norv = root / "NORV"
    if not norv.exists():
        return None
    return {p.name: "directory" if p.is_dir() else p.read_bytes() for p in sorted(norv.iterdir())}


class Native:
    """One run of the program in a directory of its own."""

    def __init__(self, root, files):
        make_directory(root, files)
        run = subprocess.run([CURVES], cwd=root, capture_output=True)
        self.status = run.returncode
        self.stdout = run.stdout
        self.files = contents(root)
        # The files the run wrote: those that are new or changed.
        before = files or {}
        self.written = {name: data for name, data in (self.files or {}).items()
                        if data != "directory" and before.get(name) != data}


def native_run(name, files):
    return Native(WORK / "native" / re.sub(r"\W+", "-", name), files)


def report_text(stdout):
    """The report's two lines without the module and offset, which differ between images."""
    return re.sub(rb" in module \S+ at [0-9A-F]{8,}\.\n", b" in module <module> at <offset>.\n", stdout)


@pytest.fixture(scope="session")
def work():
    WORK.mkdir(parents=True, exist_ok=True)
    return WORK
