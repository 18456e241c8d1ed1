#!/usr/bin/python3
"""The page in headless Chromium, from a file:// address: input files fed through the file
inputs, the diagnosis compared with curves-check's output, the report with the native
program's, and the downloaded result files byte for byte with the native program's files.
A screenshot of the example run is kept in the work directory.

    browser_test.py WEB_DIR NATIVE_BUILD DATA_DIR WORK_DIR
"""

import functools
import http.server
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

WEB_DIR, NATIVE_BUILD, DATA_DIR, WORK_DIR = (Path(a).resolve() for a in sys.argv[1:5])
NATIVE_CURVES = NATIVE_BUILD / "src" / "curves"
NATIVE_CHECK = NATIVE_BUILD / "src" / "check" / "curves-check"
WRITE_FAULTS = NATIVE_BUILD / "tests" / "end_to_end" / "libcurves_write_faults.so"
# The fault library reaches only a dynamically linked program: a statically linked curves has a
# dynamically linked twin beside it for the runs under the library.
NATIVE_TWIN = NATIVE_BUILD / "src" / "preloadable" / "curves"
FAULTABLE_CURVES = NATIVE_TWIN if NATIVE_TWIN.exists() else NATIVE_CURVES
RESULT_NAMES = ["CSTAT.txt", "FD1.txt", "FD2.txt", "FD3.txt"]
LINEAR_REFERENCE = "".join(f"{j} {10 * j}\r\n" for j in range(1, 1001)).encode()
THREE_POINTS = b"3\r\n2.5 30\r\n3 20\r\n-4 7.5\r\n"

# Broken inputs, each through the file inputs; None: the file is not chosen.
BROKEN = [
    ("reference file missing", THREE_POINTS, None),
    ("sample file missing", None, LINEAR_REFERENCE),
    ("decimal comma", b"1\r\n1,5 2\r\n", LINEAR_REFERENCE),
    ("zero points", b"0\r\n", LINEAR_REFERENCE),
    ("most negative count", b"-2147483648\r\n", LINEAR_REFERENCE),
    ("sample file short", b"5\r\n1 2\r\n3 4\r\n", LINEAR_REFERENCE),
    ("grid not ascending", THREE_POINTS, b"5 1\r\n" + LINEAR_REFERENCE[:-12]),
    ("byte order mark", b"\xef\xbb\xbf1\r\n1 2\r\n", LINEAR_REFERENCE),
]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def offsetless(report):
    return re.sub(r" at [0-9A-F]{8,}\.\n", " at <offset>.\n", report)


class Native:
    """The native programs on a fixed directory of their own; `fault` a CURVES_FAULT for the
    write-fault library."""

    def __init__(self, root, sample, reference, fault=None):
        self.root = root
        shutil.rmtree(root, ignore_errors=True)
        (root / "NORV").mkdir(parents=True)
        for name, data in (("VeltoOutC.txt", sample), ("VeltoOutB.txt", reference)):
            if data is not None:
                (root / "NORV" / name).write_bytes(data)
        check = subprocess.run([NATIVE_CHECK], cwd=root, capture_output=True, check=False)
        self.diagnosis = check.stdout.decode("latin-1")
        env = dict(os.environ)
        program = NATIVE_CURVES
        if fault:
            env.update(LD_PRELOAD=str(WRITE_FAULTS), CURVES_FAULT=fault)
            program = FAULTABLE_CURVES
        run = subprocess.run([program], cwd=root, capture_output=True, check=False, env=env)
        self.status = run.returncode
        self.report = run.stdout.decode("latin-1")
        self.results = {n: (root / "NORV" / n).read_bytes()
                        for n in RESULT_NAMES if (root / "NORV" / n).exists()}


def round_ticks_fault(labels):
    """None where the labels are ticks at round numbers: three or more, evenly spaced by 1, 2
    or 5 times a power of ten, each a whole multiple of that step; else what is wrong."""
    values = [float(label) for label in labels]
    if len(values) < 3:
        return "fewer than three ticks: %s" % labels
    step = values[1] - values[0]
    mantissa = step / 10 ** math.floor(math.log10(step))
    if not any(math.isclose(mantissa, m, rel_tol=1e-9) for m in (1, 2, 5, 10)):
        return "step %r is not 1, 2 or 5 times a power of ten: %s" % (step, labels)
    for value, after in zip(values, values[1:]):
        if not math.isclose(after - value, step, rel_tol=1e-6):
            return "not evenly spaced: %s" % labels
    if any(abs(v / step - round(v / step)) > 1e-6 for v in values):
        return "not multiples of the step %r: %s" % (step, labels)
    return None


def start_browser(downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=1200,1900",
                 f"--user-data-dir={tempfile.mkdtemp(prefix='curves-web-profile-')}"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.add_experimental_option("prefs", {
        "download.default_directory": str(downloads),
        "download.prompt_for_download": False,
    })
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                              options=options)
    driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(downloads)})
    return driver


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for program in (NATIVE_CURVES, NATIVE_CHECK, WRITE_FAULTS):
            if not program.exists():
                raise RuntimeError(f"{program} is missing: build the native programs first "
                                   "(cmake --workflow --preset soft)")
        shutil.rmtree(WORK_DIR, ignore_errors=True)
        WORK_DIR.mkdir(parents=True)
        cls.driver = start_browser(WORK_DIR / "downloads")
        cls.page = (WEB_DIR / "index.html").as_uri()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def wait(self, condition, timeout=30):
        return WebDriverWait(self.driver, timeout).until(lambda d: condition())

    def text(self, element_id):
        return self.driver.find_element(By.ID, element_id).get_attribute("textContent")

    def open_with(self, name, sample, reference, page=None):
        """Loads the page anew and chooses the files (written under WORK_DIR/inputs/name)."""
        self.driver.get(page or self.page)
        self.wait(lambda: self.driver.find_element(By.ID, "load-state").get_attribute("data-ready"))
        folder = WORK_DIR / "inputs" / name.replace(" ", "-")
        folder.mkdir(parents=True, exist_ok=True)
        for element_id, file_name, data in (("sample-file", "VeltoOutC.txt", sample),
                                            ("reference-file", "VeltoOutB.txt", reference)):
            if data is None:
                continue
            (folder / file_name).write_bytes(data)
            self.driver.find_element(By.ID, element_id).send_keys(str(folder / file_name))
            self.wait(lambda n=file_name, e=element_id: self.text(e.replace("-file", "-name")) == n)
        self.wait(lambda: self.text("diagnosis").startswith(("NORV", "curves-check")))

    def download(self, names, folder):
        """Clicks the download links of `names`; gives each file's bytes once all are there."""
        folder.mkdir(parents=True)
        self.driver.execute_cdp_cmd("Page.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": str(folder)})
        expected = {}
        for name in names:
            link = self.driver.find_element(By.ID, "download-" + name.replace(".", "-"))
            expected[name] = int(re.search(r"\((\d+) bytes\)", link.text).group(1))
            link.click()
        self.wait(lambda: all((folder / n).exists() and (folder / n).stat().st_size == size
                              for n, size in expected.items()))
        time.sleep(0.2)  # a download is renamed into place once complete; let it settle
        return {n: (folder / n).read_bytes() for n in names}

    def run_page(self):
        self.driver.find_element(By.ID, "run").click()
        self.wait(lambda: self.text("run-time").startswith("run time"))

    def test_example_data_downloads_are_the_native_files(self):
        sample = (DATA_DIR / "VeltoOutC.txt").read_bytes()
        reference = (DATA_DIR / "VeltoOutB.txt").read_bytes()
        native = Native(WORK_DIR / "native-example", sample, reference)
        self.assertEqual(native.status, 0)
        self.open_with("example", sample, reference)
        self.assertEqual(self.text("diagnosis"), native.diagnosis)
        self.run_page()
        self.assertIn("exit status 0", self.text("status"))
        self.assertRegex(self.text("run-time"), r"^run time \d+\.\d ms$")
        self.assertEqual(self.download(RESULT_NAMES, WORK_DIR / "downloads-example"), native.results)
        # The three panels hold their series.
        for panel in ("plot-curves", "plot-differences", "plot-levels"):
            paths = self.driver.find_elements(By.CSS_SELECTOR, f"#{panel} path")
            self.assertTrue(any(len(p.get_attribute("d") or "") > 1000 for p in paths), panel)
            for axis in ("x-tick", "y-tick"):
                labels = [t.text for t in
                          self.driver.find_elements(By.CSS_SELECTOR, f"#{panel} text.{axis}")]
                self.assertIsNone(round_ticks_fault(labels), f"{panel} {axis}")
        self.driver.save_screenshot(str(WORK_DIR / "page.png"))

    def test_page_from_a_static_server(self):
        server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(QuietHandler, directory=str(WEB_DIR)))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            native = Native(WORK_DIR / "native-served", THREE_POINTS, LINEAR_REFERENCE)
            page = f"http://127.0.0.1:{server.server_address[1]}/index.html"
            self.open_with("served", THREE_POINTS, LINEAR_REFERENCE, page)
            self.assertEqual(self.text("diagnosis"), native.diagnosis)
            self.run_page()
            self.assertEqual(self.download(RESULT_NAMES, WORK_DIR / "downloads-served"), native.results)
            # Everything the page loaded came from its own server, or from the page itself.
            loaded = self.driver.execute_script(
                "return performance.getEntriesByType('resource').map((e) => e.name)")
            origin = page.removesuffix("index.html")
            self.assertIn(origin + "curves.js", loaded)
            self.assertTrue(all(u.startswith((origin, "data:", "blob:")) for u in loaded), loaded)
        finally:
            server.shutdown()
            server.server_close()

    def test_full_disk_leaves_what_the_native_program_leaves(self):
        """A disk that holds the statistics file and 3.5 blocks: FD1 keeps 3 whole blocks."""
        sample = (DATA_DIR / "VeltoOutC.txt").read_bytes()
        reference = (DATA_DIR / "VeltoOutB.txt").read_bytes()
        native = Native(WORK_DIR / "native-full-disk", sample, reference, fault="short:5")
        self.assertEqual(sorted(native.results), ["CSTAT.txt", "FD1.txt"])
        self.open_with("full disk", sample, reference)
        disk = self.driver.find_element(By.ID, "disk-bytes")
        self.driver.execute_script("arguments[0].open = true", self.driver.find_element(By.ID, "conditions"))
        disk.send_keys(str(len(native.results["CSTAT.txt"]) + 3 * 128 + 64))
        self.run_page()
        self.assertIn("exit status 1", self.text("status"))
        self.assertEqual(offsetless(self.text("report")), offsetless(native.report).removesuffix("\r\n"))
        self.assertEqual(self.download(["CSTAT.txt", "FD1.txt"], WORK_DIR / "downloads-full-disk"),
                         native.results)
        self.assertEqual(len(native.results["FD1.txt"]), 3 * 128)
        notes = [li.text for li in self.driver.find_elements(By.CSS_SELECTOR, "#downloads li")]
        self.assertEqual(len(notes), 4)
        self.assertIn("complete", notes[0])
        self.assertIn("open at the failure: 384 bytes", notes[1])
        self.assertIn("not written", notes[2])
        self.assertIn("not written", notes[3])
        self.driver.save_screenshot(str(WORK_DIR / "page-full-disk.png"))

    def test_dropped_files_go_by_name(self):
        native = Native(WORK_DIR / "native-dropped", THREE_POINTS, LINEAR_REFERENCE)
        self.driver.get(self.page)
        self.wait(lambda: self.driver.find_element(By.ID, "load-state").get_attribute("data-ready"))
        # The reference file first: the names, not the order, say which is which.
        self.driver.execute_script("""
            const files = new DataTransfer();
            files.items.add(new File([arguments[0]], 'VeltoOutB.txt'));
            files.items.add(new File([arguments[1]], 'VeltoOutC.txt'));
            document.getElementById('drop-zone').dispatchEvent(
                new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));
        """, LINEAR_REFERENCE.decode(), THREE_POINTS.decode())
        self.wait(lambda: self.text("reference-name") == "VeltoOutB.txt"
                  and self.text("sample-name") == "VeltoOutC.txt")
        self.assertEqual(self.text("diagnosis"), native.diagnosis)
        self.run_page()
        self.assertEqual(self.download(RESULT_NAMES, WORK_DIR / "downloads-dropped"), native.results)

    def test_broken_files_give_the_native_diagnosis_and_report(self):
        for name, sample, reference in BROKEN:
            with self.subTest(name):
                native = Native(WORK_DIR / ("native-" + name.replace(" ", "-")), sample, reference)
                self.open_with(name, sample, reference)
                self.assertEqual(self.text("diagnosis"), native.diagnosis)
                self.run_page()
                offered = {a.get_attribute("download")
                           for a in self.driver.find_elements(By.CSS_SELECTOR, "#downloads a")}
                self.assertEqual(offered, set(native.results))
                if native.status == 0:
                    self.assertIn("exit status 0", self.text("status"))
                    continue
                self.assertIn("exit status 1", self.text("status"))
                # The page shows the two lines without the last line end.
                self.assertEqual(offsetless(self.text("report")),
                                 offsetless(native.report).removesuffix("\r\n"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
