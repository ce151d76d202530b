"""A one-node Slurm cluster for tests: munged, slurmctld and slurmd started from a configuration
of their own in a temporary folder (free ports, state and spool folders, logs), and stopped by
the process ids they were started with. Client commands reach it through SLURM_CONF in the
environment this class hands out.
"""

import getpass
import os
import secrets
import shutil
import socket
import subprocess
import time

DAEMONS = ("munged", "slurmctld", "slurmd")
CLIENTS = ("sbatch", "squeue", "scancel", "scontrol", "sinfo")


class ClusterUnavailable(Exception):
    """This machine cannot run the cluster (missing programs, a daemon that does not start)."""


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def tail(path, lines=15):
    try:
        with open(path, errors="replace") as f:
            return "".join(f.readlines()[-lines:])
    except OSError:
        return "(no %s)\n" % path


class SlurmCluster:
    def __init__(self, folder):
        self.folder = folder
        self.processes = {}
        self.conf = os.path.join(folder, "slurm.conf")
        self.env = dict(os.environ, SLURM_CONF=self.conf)

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    # -----------------------------------------------------------------------------------------

    def start(self):
        for program in DAEMONS + CLIENTS:
            if shutil.which(program) is None and not os.path.exists(os.path.join("/usr/sbin", program)):
                raise ClusterUnavailable("%s is not installed (Debian packages slurm-wlm and munge)" % program)
        # munged refuses a socket in a folder that not everyone can reach.
        folder = self.folder
        while folder not in ("/", ""):
            mode = os.stat(folder).st_mode
            if mode & 0o011 != 0o011:
                os.chmod(folder, mode | 0o055)
            folder = os.path.dirname(folder)
        for sub in ("munge", "state", "spool"):
            os.makedirs(self.path(sub))
        os.chmod(self.path("munge"), 0o755)
        key = self.path("munge", "munge.key")
        with open(key, "wb") as f:
            f.write(secrets.token_bytes(1024))
        os.chmod(key, 0o600)
        self.socket = self.path("munge", "munge.socket")
        self._start("munged", ["munged", "--foreground", "--key-file=" + key, "--socket=" + self.socket,
                               "--pid-file=" + self.path("munge", "munged.pid"),
                               "--log-file=" + self.path("munge", "munged.log"),
                               "--seed-file=" + self.path("munge", "munged.seed")])
        self._wait("munged", lambda: os.path.exists(self.socket), 10, self.path("munge", "munged.log"))

        node = self._node_line()
        self._write_conf(node)
        self._start("slurmctld", ["slurmctld", "-D", "-f", self.conf])
        self._wait("slurmctld", lambda: self._quiet(["scontrol", "ping"]) and "UP" in self._out(["scontrol", "ping"]),
                   30, self.path("slurmctld.log"))
        self._start("slurmd", ["slurmd", "-D", "-f", self.conf])
        self._wait("slurmd", lambda: self._out(["sinfo", "--noheader", "--Node", "--format=%T"]).strip() == "idle",
                   30, self.path("slurmd.log"))
        self.cpus = int(node.split("CPUs=")[1].split()[0])

    def _node_line(self):
        # The node as slurmd finds it, so that its description matches the hardware.
        run = subprocess.run([self._program("slurmd"), "-C"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             universal_newlines=True)
        line = next((l for l in run.stdout.splitlines() if l.startswith("NodeName=")), None)
        if run.returncode != 0 or line is None:
            raise ClusterUnavailable("slurmd -C does not describe this machine: %s" % run.stdout.strip())
        fields = [f for f in line.split() if f.split("=")[0] in
                  ("NodeName", "CPUs", "Boards", "SocketsPerBoard", "CoresPerSocket", "ThreadsPerCore")]
        self.node = fields[0].split("=", 1)[1]
        return " ".join(fields) + " NodeAddr=127.0.0.1 State=UNKNOWN"

    def _write_conf(self, node):
        user = getpass.getuser()
        settings = [
            "ClusterName=farmtest",
            "SlurmctldHost=%s(127.0.0.1)" % self.node,
            "SlurmctldPort=%d" % free_port(),
            "SlurmdPort=%d" % free_port(),
            "SlurmUser=%s" % user,
            "SlurmdUser=%s" % user,
            "AuthType=auth/munge",
            "CredType=cred/munge",
            "AuthInfo=socket=%s" % self.socket,
            "StateSaveLocation=%s" % self.path("state"),
            "SlurmdSpoolDir=%s" % self.path("spool"),
            "SlurmctldPidFile=%s" % self.path("slurmctld.pid"),
            "SlurmdPidFile=%s" % self.path("slurmd.pid"),
            "SlurmctldLogFile=%s" % self.path("slurmctld.log"),
            "SlurmdLogFile=%s" % self.path("slurmd.log"),
            # No cgroups: processes are tracked through their parents, tasks are not bound.
            "ProctrackType=proctrack/linuxproc",
            "TaskPlugin=task/none",
            "SelectType=select/cons_tres",
            "SelectTypeParameters=CR_CPU",
            "JobAcctGatherType=jobacct_gather/none",
            "AccountingStorageType=accounting_storage/none",
            "JobCompType=jobcomp/none",
            "MpiDefault=none",
            "SwitchType=switch/none",
            "MailProg=/bin/true",
            "ReturnToService=2",
            # A cancelled task gets SIGTERM, then SIGKILL after this many seconds.
            "KillWait=2",
            "MinJobAge=600",
            "SchedulerType=sched/backfill",
            # Start queued tasks as soon as CPUs free up, not in batches (a farm's default).
            "SchedulerParameters=batch_sched_delay=0,sched_min_interval=0",
            node,
            "PartitionName=shots Nodes=ALL Default=YES MaxTime=INFINITE State=UP",
        ]
        with open(self.conf, "w") as f:
            f.write("\n".join(settings) + "\n")

    def _program(self, name):
        return shutil.which(name) or os.path.join("/usr/sbin", name)

    def _start(self, name, command):
        out = open(self.path(name + ".out"), "w")
        try:
            self.processes[name] = subprocess.Popen([self._program(command[0])] + command[1:], stdout=out,
                                                    stderr=subprocess.STDOUT, env=self.env, cwd=self.folder)
        finally:
            out.close()

    def _wait(self, name, ready, seconds, log):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.processes[name].poll() is not None:
                raise ClusterUnavailable("%s ended at start (status %d):\n%s%s" % (
                    name, self.processes[name].returncode, tail(self.path(name + ".out")), tail(log)))
            if ready():
                return
            time.sleep(0.1)
        raise ClusterUnavailable("%s did not become ready within %d s:\n%s%s" % (
            name, seconds, tail(self.path(name + ".out")), tail(log)))

    def _quiet(self, command):
        return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              env=self.env).returncode == 0

    def _out(self, command):
        return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env,
                              universal_newlines=True).stdout

    # -----------------------------------------------------------------------------------------

    def tasks(self, job):
        """{task: state} of the job's array tasks the controller still has queued or running."""
        tasks = {}
        for line in self._out(["squeue", "--noheader", "--array", "--format=%F|%K|%T"]).splitlines():
            fields = line.strip().split("|")
            if len(fields) == 3 and fields[0] == job and fields[1].isdigit():
                tasks[int(fields[1])] = fields[2]
        return tasks

    def wait_until_done(self, job, seconds):
        deadline = time.monotonic() + seconds
        while self.tasks(job):
            if time.monotonic() > deadline:
                raise AssertionError("job %s still has tasks after %d s: %s" % (job, seconds, self.tasks(job)))
            time.sleep(0.1)

    def stop(self):
        """Cancels what is left on the cluster, then ends the daemons this object started."""
        if "slurmctld" in self.processes and self.processes["slurmctld"].poll() is None:
            subprocess.run(["scancel", "--user", getpass.getuser()], env=self.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 10
            while self._out(["squeue", "--noheader"]).strip() and time.monotonic() < deadline:
                time.sleep(0.2)
        for name in reversed(DAEMONS):
            process = self.processes.get(name)
            if process is None or process.poll() is not None:
                continue
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
