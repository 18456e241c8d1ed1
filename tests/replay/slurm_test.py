#!/usr/bin/python3
"""The shipped job script on a real Slurm cluster of one node, started for the test: an archive
of 240 data sets (a few spoiled, a few failing) replayed as a job array of 4 shards and merged
by a dependent job gives, set by set, the verdict of one machine; a job with one task cancelled
before it ran merges to a failing verdict that lists by name, as not run, exactly the data sets
of that shard (those a one-machine replay of the shard finds); tasks stopped mid-way (SIGTERM to curves-replay alone, and a plain
scancel) leave a valid report marked incomplete, no program running and no scratch directory.

    slurm_test.py CURVES CURVES-REPLAY JOB-SCRIPT MAKE-REPLAY-ARCHIVE WORK-DIRECTORY

Exit 0 passed, 1 failed, 77 skipped (Slurm or munge not installed, or not root).
"""

import faulthandler
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from xml.etree import ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import slurm_cluster  # noqa: E402

SKIP = 77
DATA_SETS = 240
SHARDS = 4
# Well below the test's CTest TIMEOUT: CTest ends a test past it with SIGKILL, which leaves
# no finally to run (the daemons then die with this script, but the jobs' processes would
# run on). Past this deadline the script fails and stops the cluster itself.
DEADLINE = 240


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def make_archive(make_archive_tool, curves, archive):
    """make-replay-archive's spoiled archive (a differing digit, a missing result file, two
    failing runs), small data sets, and three more spoiled sets spread over the archive."""
    subprocess.run([sys.executable, make_archive_tool, archive, str(DATA_SETS), "--curves",
                    curves, "--points", "12", "--spoil"], check=True, timeout=120)

    def norv(i):
        return os.path.join(archive, f"site-{i % 4:02d}", f"run-{i:04d}", "NORV")

    with open(os.path.join(norv(101), "FD2.txt"), "r+b") as f:
        f.seek(30)
        digit = f.read(1)
        f.seek(30)
        f.write(b"1" if digit != b"1" else b"2")
    os.unlink(os.path.join(norv(150), "FD3.txt"))
    with open(os.path.join(norv(202), "VeltoOutC.txt"), "wb") as f:
        f.write(b"1\r\n500.0 0.5\r\n")  # one point: no standard deviation


def read_report(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        raise Failure(f"{path}: no valid JSON report: {e}")


def by_path(report):
    return {d["path"]: d for d in report["datasets"]}


def verdict(record):
    """What a data set's record says about it, without what varies from run to run."""
    return {k: v for k, v in record.items() if k not in ("seconds", "host", "time")}


def replay(curves_replay, *arguments):
    return subprocess.run([curves_replay] + list(arguments), capture_output=True, text=True,
                          timeout=120)


class Test:
    def __init__(self, cluster, work, script, curves, curves_replay, archive):
        self.cluster, self.work, self.script = cluster, work, script
        self.curves, self.curves_replay, self.archive = curves, curves_replay, archive

    def job_env(self, tag, **more):
        """The environment of a job's processes: the replay to run, and a tag to find them."""
        return dict(self.cluster.env, CURVES_REPLAY=self.curves_replay, CURVES_TEST_JOB=tag,
                    **more)

    def submit_array(self, out, tasks, tag, *options, program=None, hold=False, env=None):
        arguments = [f"--array=1-{tasks}", "--cpus-per-task=2", "--chdir=" + self.work,
                     f"--output={self.work}/{tag}-%A_%a.out"]
        if hold:
            arguments.append("--hold")
        replay_options = ["--program", program or self.curves] + list(options)
        return self.cluster.sbatch(*arguments, self.script, out, *replay_options,
                                   self.archive, env=env or self.job_env(tag))

    def submit_merge(self, out, after, tag):
        return self.cluster.sbatch(f"--dependency=afterany:{after}", "--chdir=" + self.work,
                                   f"--output={self.work}/{tag}-merge.out", self.script,
                                   "--merge", out, env=self.job_env(tag))

    def merge_result(self, job, tag):
        states = self.cluster.wait(job)
        state, status, sig = states[""]
        with open(f"{self.work}/{tag}-merge.out", errors="replace") as f:
            output = f.read()
        check(state in ("COMPLETED", "FAILED") and sig == 0,
              f"{tag}: the merge job ended {state} (signal {sig}): {output}")
        return status, output

    def leftovers(self, tag):
        """Processes that carry the job's tag in their environment: a program or a
        curves-replay still running after its job. Whatever a job leaves is adopted by this
        process (the cluster's reaper), so its descendants are all there is to look at; the
        machine's other processes are not read (a process busy in the kernel can hold up a
        read of its environment for a long time)."""
        found = []
        for pid in slurm_cluster.descendants():
            try:
                with open(f"/proc/{pid}/environ", "rb") as f:
                    environ = f.read().split(b"\0")
            except OSError:
                continue
            if f"CURVES_TEST_JOB={tag}".encode() in environ:
                found.append(slurm_cluster.command_line(pid) or str(pid))
        return found

    # ---- the jobs ----

    def refusals(self):
        """An array whose task numbers are not 1-N (a gap, a task 0) has no shard numbers for
        the merge to check; a merge with no shard report has nothing to vouch for. Each ends
        with a message."""
        out = os.path.join(self.work, "replay-0")
        arrays = {}
        for tag, tasks in (("job0a", "1,3"), ("job0b", "0-2,4")):
            arrays[tag] = self.cluster.sbatch(
                f"--array={tasks}", "--chdir=" + self.work,
                f"--output={self.work}/{tag}-%A_%a.out", self.script, out, self.archive,
                env=self.job_env(tag))
        merge = self.submit_merge(out, arrays["job0a"], "job0")
        for tag, array in arrays.items():
            count = 2 if tag == "job0a" else 4
            for task, (state, status, _) in self.cluster.wait(array, tasks=count).items():
                with open(f"{self.work}/{tag}-{array}_{task}.out") as f:
                    output = f.read()
                check(status == 2 and "the array must be 1-N" in output,
                      f"{tag}: task {task} ends {state}, {status}: {output}")
        status, output = self.merge_result(merge, "job0")
        check(status == 1 and "no shard report" in output,
              f"job0: a merge without reports exits {status}: {output}")
        check(not os.path.exists(out), "job0: the refused tasks made their directory")
        print("job0: --array=1,3 and --array=0-2,4 refused by each task, the merge of no "
              "report fails")

    def whole_archive(self, local, local_status):
        out = os.path.join(self.work, "replay-1")
        array = self.submit_array(out, SHARDS, "job1")
        merge = self.submit_merge(out, array, "job1")
        status, output = self.merge_result(merge, "job1")
        tasks = self.cluster.jobs(array) or {}
        merged = read_report(os.path.join(out, "replay.json"))
        check(status == local_status,
              f"job1: the merge exits {status}, the one-machine replay {local_status}: {output}")
        mine, theirs = by_path(merged), by_path(local)
        check(len(merged["datasets"]) == DATA_SETS == len(mine),
              f"job1: the merged report holds {len(merged['datasets'])} data sets "
              f"({len(mine)} paths), the archive {DATA_SETS}")
        for path, record in theirs.items():
            check(path in mine, f"job1: {path} is not in the merged report")
            check(verdict(mine[path]) == verdict(record),
                  f"job1: {path}: merged {mine[path]}, one machine {record}")
        check(merged["summary"] == local["summary"],
              f"job1: merged summary {merged['summary']}, one machine {local['summary']}")
        cases = ElementTree.parse(os.path.join(out, "replay.xml")).getroot().iter("testcase")
        check(len(list(cases)) == DATA_SETS, "job1: the merged JUnit report is not of the archive")
        for k in range(1, SHARDS + 1):
            shard = read_report(os.path.join(out, f"shard-{k}-of-{SHARDS}.json"))
            check(shard.get("complete") is True, f"job1: shard {k} is not marked complete")
        print(f"job1: {SHARDS} shards merged: {merged['summary']}, exit {status}, as on one "
              f"machine (tasks {tasks})")

    def cancelled_task(self, local):
        """Task 2 cancelled before it ran leaves no report: the merge walks the archive for
        that shard's data sets and lists each one as not run (JSON, JUnit, its output), the
        same names as a one-machine replay of shard 2 gives, names the shard and fails; the
        rest is as on one machine."""
        out = os.path.join(self.work, "replay-2")
        array = self.submit_array(out, SHARDS, "job2", hold=True)
        self.cluster.run(["scancel", f"{array}_2"])
        self.cluster.run(["scontrol", "release", array])
        merge = self.submit_merge(out, array, "job2")
        status, output = self.merge_result(merge, "job2")
        check(status == 1, f"job2: the merge exits {status} with shard 2 cancelled: {output}")
        check(not os.path.exists(os.path.join(out, f"shard-2-of-{SHARDS}.json")),
              "job2: the cancelled task wrote a report")
        shard_report = os.path.join(self.work, "local-shard-2.json")
        replay(self.curves_replay, "--program", self.curves, "--shard", f"2/{SHARDS}",
               "--report", shard_report, self.archive)
        expected = {d["path"] for d in read_report(shard_report)["datasets"]}
        check(expected, "job2: shard 2 of the one-machine replay is empty")
        report = read_report(os.path.join(out, "replay.json"))
        merged = by_path(report)
        check(f"shard 2/{SHARDS}" in output, f"job2: the merge does not name shard 2: {output}")
        check(report["summary"].get("not run") == len(expected) and
              report["summary"].get("datasets") == DATA_SETS and report.get("complete") is False,
              f"job2: the merged summary {report['summary']} (complete "
              f"{report.get('complete')}) does not count shard 2's {len(expected)} data sets "
              f"of {DATA_SETS} as not run")
        listed = {p for p, d in merged.items() if d["status"] == "not run"}
        extra, absent = sorted(listed - expected), sorted(expected - listed)
        check(not extra and not absent,
              f"job2: the merge lists as not run {len(extra)} data sets beyond shard 2's "
              f"{extra[:3]}, and leaves out {len(absent)} of them {absent[:3]}")
        for path in sorted(expected):
            check(f"not run   {path}: no report of its shard 2/{SHARDS}" in output,
                  f"job2: {path} of the cancelled shard is not named in the merge's output")
        cases = ElementTree.parse(os.path.join(out, "replay.xml")).getroot().iter("testcase")
        skipped = {c.get("name") for c in cases if c.find("skipped") is not None}
        check(skipped == expected,
              f"job2: the merged JUnit skips {len(skipped)} cases, not shard 2's {len(expected)}")
        for path, record in by_path(local).items():
            if path not in expected:
                check(verdict(merged.get(path, {})) == verdict(record),
                      f"job2: {path}: merged {merged.get(path)}, one machine {record}")
        print(f"job2: shard 2 cancelled: the merge exits {status} and lists its "
              f"{len(expected)} data sets by name as not run, as the one-machine replay of "
              f"shard 2 names them")

    def stopped_tasks(self):
        """Task 1 gets SIGTERM alone (scancel --batch: the batch step is curves-replay
        itself); task 2 is cancelled as a user cancels a job, every process of it signalled."""
        out = os.path.join(self.work, "replay-3")
        scratch = os.path.join(self.work, "scratch-3")
        marks = os.path.join(self.work, "marks-3")
        os.makedirs(scratch)
        os.makedirs(marks)
        # Each run waits a second, so that the tasks are mid-way when stopped; every run
        # leaves a mark, so that the test knows they are.
        slow = os.path.join(self.work, "slow-curves")
        with open(slow, "w") as f:
            f.write("#!/bin/sh\n"
                    "if [ $# -eq 0 ]; then\n"
                    f'  : > "{marks}/$SLURM_ARRAY_TASK_ID-$$"\n'
                    "  sleep 1\n"
                    "fi\n"
                    f'exec "{self.curves}" "$@"\n')
        os.chmod(slow, 0o755)
        env = self.job_env("job3", TMPDIR=scratch)
        array = self.submit_array(out, 2, "job3", program=slow, env=env)
        deadline = time.monotonic() + 60
        for task in (1, 2):
            while sum(m.startswith(f"{task}-") for m in os.listdir(marks)) < 3:
                check(time.monotonic() < deadline, f"job3: task {task} started no 3 runs")
                time.sleep(0.05)
        self.cluster.run(["scancel", "--batch", "--signal=TERM", f"{array}_1"])
        self.cluster.run(["scancel", f"{array}_2"])
        states = self.cluster.wait(array, tasks=2)
        for task, (state, status, sig) in sorted(states.items()):
            report = read_report(os.path.join(out, f"shard-{task}-of-2.json"))
            check(report.get("complete") is False,
                  f"job3: task {task} ({state}, exit {status}:{sig}): its report is not "
                  f"marked incomplete: {report.get('complete')}")
            statuses = [d["status"] for d in report["datasets"]]
            check("not run" in statuses and len(set(statuses) - {"not run"}) > 0,
                  f"job3: task {task}: stopped mid-way, yet its statuses are {set(statuses)}")
            # Slurm's cancel signals the programs in flight too; those ended by it are shown.
            killed = [d["path"] for d in report["datasets"]
                      if "ended by signal" in d.get("message", "")]
            print(f"job3: task {task} ended {state} (exit {status}:{sig}): report incomplete, "
                  f"{statuses.count('not run')} of {len(statuses)} data sets not run, "
                  f"signal {report.get('signal')}, {len(killed)} failed by a signal {killed}")
        check(states["1"][1] == 128 + signal.SIGTERM,
              f"job3: task 1 exits {states['1'][1]} after SIGTERM, not {128 + signal.SIGTERM}")
        left = self.leftovers("job3")
        check(not left, f"job3: still running after the tasks ended: {left}")
        check(not os.listdir(scratch), f"job3: scratch left: {os.listdir(scratch)}")


def main():
    if len(sys.argv) != 6:
        print(__doc__)
        return 2
    curves, curves_replay, script, make_archive_tool, work = map(os.path.abspath, sys.argv[1:])
    missing = slurm_cluster.missing_programs()
    if missing:
        print(f"skipped: {', '.join(missing)} not installed (Debian's slurm-wlm and munge)")
        return SKIP
    if os.geteuid() != 0:
        print("skipped: slurmd must run as root to start jobs")
        return SKIP

    started = time.monotonic()

    def too_long(*_):
        raise Failure(f"not done after {DEADLINE} s")

    def stopped(*_):
        raise Failure("stopped by SIGTERM")

    # Where a call blocks past the deadline even so, the stacks show where.
    faulthandler.dump_traceback_later(DEADLINE + 20, exit=False)
    signal.signal(signal.SIGALRM, too_long)
    signal.signal(signal.SIGTERM, stopped)
    signal.alarm(DEADLINE)
    # The cluster's directory is short and private: munged's socket path has a length limit.
    cluster_dir = tempfile.mkdtemp(prefix="curves-slurm-")
    cluster = slurm_cluster.Cluster(cluster_dir)
    result = 1
    try:
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        archive = os.path.join(work, "archive")
        make_archive(make_archive_tool, curves, archive)
        local = os.path.join(work, "local.json")
        one = replay(curves_replay, "-j", "4", "--program", curves, "--report", local, archive)
        print(f"one machine: exit {one.returncode}, {time.monotonic() - started:.1f} s so far")
        local_report = read_report(local)
        check(len(local_report["datasets"]) == DATA_SETS,
              f"the one-machine replay found {len(local_report['datasets'])} data sets")
        with cluster:
            print(f"cluster up after {time.monotonic() - started:.1f} s")
            test = Test(cluster, work, script, curves, curves_replay, archive)
            for step in (test.refusals, lambda: test.whole_archive(local_report, one.returncode),
                         lambda: test.cancelled_task(local_report), test.stopped_tasks):
                step()
                print(f"  at {time.monotonic() - started:.1f} s")
            result = 0
    except (Failure, RuntimeError, OSError, subprocess.SubprocessError) as e:
        print(f"FAILED: {e}")
        print(cluster.log_tail())
    finally:
        killed = cluster.stop()
        signal.alarm(0)
        faulthandler.cancel_dump_traceback_later()
        left = [pid for pid in slurm_cluster.descendants()]
        if killed:
            print(f"killed at the end: {killed}")
        if left:
            print(f"FAILED: still running after the cluster stopped: {left}")
            result = 1
        shutil.rmtree(cluster_dir, ignore_errors=True)
    print(f"{'passed' if result == 0 else 'failed'} in {time.monotonic() - started:.1f} s")
    return result


if __name__ == "__main__":
    sys.exit(main())
