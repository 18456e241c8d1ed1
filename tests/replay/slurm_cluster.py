"""A private one-node Slurm cluster for a test: munged with a key and socket of its own,
slurmctld and slurmd on loopback ports nobody uses, everything under one temporary directory
with absolute paths. The daemons run in the foreground as children of this process, which is
made the reaper of every process they leave (slurmstepd and the jobs' programs), so that
stop() can end each one by its PID and collect it, whatever way the test ends.

    with Cluster(work_dir) as cluster:
        job = cluster.sbatch("--array=1-4", script, argument)
        states = cluster.wait(job)

Needs root (slurmd starts jobs as their user) and Debian's slurm-wlm and munge.
"""

import ctypes
import os
import shutil
import signal
import socket
import subprocess
import time

PROGRAMS = ("munged", "slurmctld", "slurmd", "sbatch", "scontrol", "scancel", "squeue")

_PR_SET_PDEATHSIG = 1
_PR_SET_CHILD_SUBREAPER = 36
_libc = ctypes.CDLL(None, use_errno=True)

# A client that waits longer for the controller (its MessageTimeout is 10 s) fails the test.
CLIENT_SECONDS = 30

# Job states after which a job does not run again.
FINISHED = {"COMPLETED", "FAILED", "CANCELLED", "TIMEOUT", "NODE_FAIL", "PREEMPTED",
            "BOOT_FAIL", "DEADLINE", "OUT_OF_MEMORY"}


def missing_programs():
    return [name for name in PROGRAMS
            if shutil.which(name) is None and not os.path.exists("/usr/sbin/" + name)]


def _program(name):
    return shutil.which(name) or "/usr/sbin/" + name


def _die_with_parent():
    # A daemon whose test process is killed outright (SIGKILL, a CTest timeout) goes with it.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def _free_ports(count):
    """Ports of loopback that nobody uses, all different: each is held until all are found."""
    sockets = [socket.socket(socket.AF_INET, socket.SOCK_STREAM) for _ in range(count)]
    try:
        for s in sockets:
            s.bind(("127.0.0.1", 0))
        return [s.getsockname()[1] for s in sockets]
    finally:
        for s in sockets:
            s.close()


def _real_memory(slurmd):
    """The node's memory as slurmd counts it: a larger RealMemory drains the node."""
    out = subprocess.run([slurmd, "-C"], capture_output=True, text=True, check=True).stdout
    for field in out.split():
        if field.startswith("RealMemory="):
            return min(int(field.split("=", 1)[1]), 4096)
    return 1024


def _processes():
    """(PID, state, parent PID) of every process, from /proc."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The name may hold spaces and parentheses: the fields after its last ")".
        fields = stat[stat.rfind(")") + 2:].split()
        yield int(entry), fields[0], int(fields[1])


def descendants(root=None):
    """PIDs of every living process below root (this process by default)."""
    root = os.getpid() if root is None else root
    children = {}
    for pid, state, parent in _processes():
        if state != "Z":
            children.setdefault(parent, []).append(pid)
    found, todo = [], [root]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return ""


class Cluster:
    def __init__(self, work_dir, cpus=8):
        self.dir = os.path.abspath(work_dir)
        self.cpus = cpus
        self.daemons = []  # (name, Popen), in the order started
        self.names = []  # every daemon started, for the logs
        self.conf = os.path.join(self.dir, "slurm.conf")
        self.env = dict(os.environ, SLURM_CONF=self.conf)
        for name in list(self.env):
            if name.startswith(("SLURM_", "SBATCH_", "SQUEUE_")) and name != "SLURM_CONF":
                del self.env[name]

    # ---- starting ----

    def __enter__(self):
        if _libc.prctl(_PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
            raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")
        try:
            self._start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *_):
        self.stop()

    def _path(self, *names):
        return os.path.join(self.dir, *names)

    def _spawn(self, name, arguments):
        log = open(self._path(name + ".out"), "wb")
        process = subprocess.Popen(arguments, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, env=self.env,
                                   preexec_fn=_die_with_parent, cwd=self.dir)
        log.close()
        self.daemons.append((name, process))
        self.names.append(name)
        return process

    def _wait_for(self, what, ready, seconds=30):
        deadline = time.monotonic() + seconds
        while not ready():
            for name, process in self.daemons:
                if process.poll() is not None:
                    raise RuntimeError(f"{name} ended with status {process.returncode} "
                                       f"while waiting for {what}: {self.log_tail(name)}")
            if time.monotonic() > deadline:
                raise RuntimeError(f"no {what} after {seconds} s: {self.log_tail()}")
            time.sleep(0.05)

    def log_tail(self, name=None):
        names = [name] if name else self.names
        text = []
        for n in names:
            # The daemon's log, or what it wrote before it could open one.
            for suffix in (".log", ".out"):
                try:
                    with open(self._path(n + suffix), errors="replace") as f:
                        lines = f.read().splitlines()[-8:]
                except OSError:
                    continue
                text.append(f"--- {n}{suffix}:\n" + "\n".join(lines))
                break
        return "\n".join(text)

    def _start(self):
        os.makedirs(self.dir, exist_ok=True)
        for sub in ("munge", "state", "spool"):
            os.makedirs(self._path(sub), mode=0o700, exist_ok=True)
        # munged wants its key readable by it alone and a socket directory that clients can
        # enter.
        key = self._path("munge", "munge.key")
        with open(os.open(key, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o400), "wb") as f:
            f.write(os.urandom(1024))
        os.chmod(self.dir, 0o755)
        os.chmod(self._path("munge"), 0o755)
        self.munge_socket = self._path("munge", "munge.socket")
        self._spawn("munged", [
            _program("munged"), "--foreground", "--force",
            "--socket=" + self.munge_socket, "--key-file=" + key,
            "--pid-file=" + self._path("munge", "munged.pid"),
            "--log-file=" + self._path("munged.log"),
            "--seed-file=" + self._path("munge", "munged.seed")])
        self._wait_for("munge socket", lambda: os.path.exists(self.munge_socket))

        slurmd = _program("slurmd")
        self.node = "curvesnode"
        controller_port, node_port = _free_ports(2)
        settings = {
            "ClusterName": "curvestest",
            "SlurmctldHost": "localhost(127.0.0.1)",
            "SlurmctldPort": controller_port,
            "SlurmdPort": node_port,
            "AuthType": "auth/munge",
            "CredType": "cred/munge",
            "AuthInfo": "socket=" + self.munge_socket,
            "SlurmUser": "root",
            "SlurmdUser": "root",
            "StateSaveLocation": self._path("state"),
            "SlurmdSpoolDir": self._path("spool"),
            "SlurmctldPidFile": self._path("slurmctld.pid"),
            "SlurmdPidFile": self._path("slurmd.pid"),
            "SlurmctldLogFile": self._path("slurmctld.log"),
            "SlurmdLogFile": self._path("slurmd.log"),
            # The default cgroup tracking fails on machines without systemd: the node drains
            # and its tasks are recorded as ending with 0 although nothing ran.
            "ProctrackType": "proctrack/linuxproc",
            "TaskPlugin": "task/none",
            "JobAcctGatherType": "jobacct_gather/none",
            "AccountingStorageType": "accounting_storage/none",
            "JobCompType": "jobcomp/none",
            "MpiDefault": "none",
            "SwitchType": "switch/none",
            "SelectType": "select/cons_tres",
            "SelectTypeParameters": "CR_CPU",
            "ReturnToService": 2,
            # The node has the processors written below even on a smaller machine (a node
            # with fewer than its configuration says is drained).
            "SlurmdParameters": "config_overrides",
            # Array tasks are started at once rather than every few seconds, and a finished
            # job stays visible to scontrol for 5 s, long enough to read its exit status.
            "SchedulerParameters": "batch_sched_delay=0,sched_min_interval=0",
            "MinJobAge": 5,
            "KillWait": 10,
            "SlurmctldTimeout": 30,
            "SlurmdTimeout": 30,
            "InactiveLimit": 0,
            "SlurmctldDebug": "info",
            "SlurmdDebug": "info",
        }
        lines = [f"{name}={value}" for name, value in settings.items()]
        lines.append(f"NodeName={self.node} NodeHostname={socket.gethostname()} "
                     f"NodeAddr=127.0.0.1 CPUs={self.cpus} RealMemory={_real_memory(slurmd)} "
                     f"State=UNKNOWN")
        lines.append(f"PartitionName=test Nodes={self.node} Default=YES MaxTime=INFINITE "
                     f"State=UP OverSubscribe=NO")
        with open(self.conf, "w") as f:
            f.write("\n".join(lines) + "\n")

        self._spawn("slurmctld", [_program("slurmctld"), "-D", "-i", "-f", self.conf])
        self._wait_for("controller", lambda: self._run_quietly(["scontrol", "ping"]) and
                       "UP" in self.scontrol("ping"))
        self._spawn("slurmd", [slurmd, "-D", "-f", self.conf, "-N", self.node])
        self._wait_for("idle node", lambda: "State=IDLE" in self.scontrol(
            "show", "node", self.node))

    # ---- the clients ----

    def _run_quietly(self, arguments):
        return subprocess.run([_program(arguments[0])] + arguments[1:], env=self.env,
                              capture_output=True, timeout=CLIENT_SECONDS).returncode == 0

    def run(self, arguments, env=None, check=True):
        done = subprocess.run([_program(arguments[0])] + list(arguments[1:]),
                              env=env or self.env, capture_output=True, text=True,
                              timeout=CLIENT_SECONDS)
        if check and done.returncode != 0:
            raise RuntimeError(f"{' '.join(arguments)}: status {done.returncode}: "
                               f"{done.stdout}{done.stderr}")
        return done

    def scontrol(self, *arguments):
        return self.run(["scontrol"] + list(arguments), check=False).stdout

    def sbatch(self, *arguments, env=None):
        """Submits a job and gives its ID."""
        out = self.run(["sbatch", "--parsable"] + list(arguments), env=env).stdout
        return out.strip().split(";")[0]

    def jobs(self, job):
        """The state and exit status of a job, or of each task of an array job:
        {task or "": (state, exit status, signal)}. Empty once the controller forgot it."""
        out = self.scontrol("-o", "show", "job", job)
        found = {}
        for line in out.splitlines():
            fields = dict(f.split("=", 1) for f in line.split() if "=" in f)
            if "JobState" not in fields:
                continue
            task = fields.get("ArrayTaskId", "")
            status, _, sig = fields.get("ExitCode", "0:0").partition(":")
            found[task] = (fields["JobState"], int(status), int(sig or 0))
        return found

    def wait(self, job, seconds=120, tasks=1):
        """Waits until the job (its `tasks` tasks, for an array) has finished, and gives
        jobs(job) as it was then. Polls the controller, which keeps a finished job for
        MinJobAge seconds (sbatch --wait looks far less often)."""
        deadline = time.monotonic() + seconds
        last = {}
        while time.monotonic() < deadline:
            states = self.jobs(job)
            if states:
                last = states
            if len(last) >= tasks and all(s[0] in FINISHED for s in last.values()):
                return last
            self._reap()
            time.sleep(0.1)
        raise RuntimeError(f"job {job} not finished after {seconds} s: {last}\n"
                           f"{self.log_tail()}")

    # ---- stopping ----

    def stop(self):
        """Ends the daemons (SIGTERM, then SIGKILL after 5 s) and then every process left
        below this one, each by its PID, and collects them all. Gives the command lines of
        what had to be killed outright."""
        killed = []
        for name, process in reversed(self.daemons):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    killed.append(name)
                    process.kill()
                    process.wait()
        # slurmstepd and whatever the jobs left: adopted by this process, the reaper.
        for _ in range(50):
            left = descendants()
            if not left:
                break
            for pid in left:
                killed.append(command_line(pid))
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            time.sleep(0.1)
            self._reap()
        self._reap()
        self.daemons = []
        return killed

    def _reap(self):
        """Collects the ended processes this one adopted (slurmstepd, mostly); the daemons
        are collected by their Popen."""
        me, mine = os.getpid(), {process.pid for _, process in self.daemons}
        for pid, state, parent in list(_processes()):
            if parent == me and state == "Z" and pid not in mine:
                try:
                    os.waitpid(pid, os.WNOHANG)
                except ChildProcessError:
                    pass
