"""A shot on a real Slurm scheduler: a one-node cluster started here (slurm_cluster.py) renders
24 frames in chunks of 4 through edge_bleed_farm. One task is cancelled while it runs and
another fails on a bad input file; the status reports both, the shot submitted again renders
only the missing frames (a half-done chunk keeps its finished frames), and every frame then
exists once and equals a local render of it bit for bit. Exits 77 (skipped) where the cluster
cannot start on this machine.

  slurm_shot_test.py --farm F --renderer R --bundle B --image-diff D
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

# The helpers beside this file, imported without leaving compiled copies in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from farm_support import write_shot_inputs  # noqa: E402
from slurm_cluster import ClusterUnavailable, SlurmCluster  # noqa: E402

SKIPPED = 77
FRAMES = range(1, 25)
CHUNK = 4
HELD_TASK = 2  # frames 9-12: cancelled while it runs
BAD_FRAME = 23  # its input is broken in the first submission: task 5 fails after 21 and 22


def run(command, env=None, cwd=None):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True,
                          env=env, cwd=cwd)


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("%s: not within %d s" % (what, seconds))
        time.sleep(0.05)


class ShotOnSlurm(unittest.TestCase):
    tools = None

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="eb_slurm_")
        self.folder = self.scratch.name
        self.cluster = SlurmCluster(os.path.join(self.folder, "cluster"))
        os.makedirs(self.cluster.folder)
        try:
            self.cluster.start()
        except ClusterUnavailable as e:
            self.cluster.stop()
            self.scratch.cleanup()
            raise unittest.SkipTest("no one-node Slurm cluster on this machine: %s" % e)

    def tearDown(self):
        self.cluster.stop()
        self.scratch.cleanup()

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def farm(self, *arguments):
        return run([self.tools.farm] + list(arguments), env=self.cluster.env, cwd=self.folder)

    def submit(self, arguments, expected):
        """Submits the shot; `expected` is what the command says after the job id."""
        result = self.farm(*arguments)
        self.assertEqual(result.returncode, 0, result.stdout)
        job = re.search(r"submitted job (\d+): " + re.escape(expected), result.stdout)
        self.assertIsNotNone(job, result.stdout)
        return job.group(1)

    def test_shot_resumes_after_a_cancelled_and_a_failed_task(self):
        tools = self.tools
        write_shot_inputs(self.path("in"), FRAMES)
        os.makedirs(self.path("out"))
        renderer_arguments = [tools.bundle, "--input", "Source=in/src.%04d.png", "--input", "Matte=in/matte.png",
                              "--output", "out/f.%04d.exr"]
        # The reference: the shot rendered here in one run, before any input is broken.
        os.makedirs(self.path("ref"))
        reference = run([tools.renderer] + renderer_arguments[:-1] + ["ref/f.%04d.exr", "--frames", "1-24", "--quiet"],
                        cwd=self.folder)
        self.assertEqual(reference.returncode, 0, reference.stdout)

        # A site's wrapper around the renderer, as farms use to set up a node. It holds one task
        # before it renders, so that the task is certainly running when it is cancelled.
        wrapper = self.path("site-renderer.sh")
        with open(wrapper, "w") as f:
            f.write('#!/bin/sh\n'
                    'if [ "${SLURM_ARRAY_TASK_ID:-}" = %d ] && [ -e "%s" ]; then\n'
                    '  touch "%s"; sleep 60\n'
                    'fi\n'
                    'exec "%s" "$@"\n' % (HELD_TASK, self.path("hold"), self.path("held"), tools.renderer))
        os.chmod(wrapper, 0o755)
        open(self.path("hold"), "w").close()
        good = self.path("in", "src.%04d.png" % BAD_FRAME)
        os.rename(good, good + ".good")
        with open(good, "w") as f:
            f.write("not a picture")

        submit = ["submit", "--frames", "1-24", "--chunk", str(CHUNK), "--logs", "logs", "--cpus", "1",
                  "--time", "10", "--renderer", wrapper, "--"] + renderer_arguments
        started = time.monotonic()
        job = self.submit(submit, "6 of 6 chunks (24 frames)")

        wait_for(lambda: os.path.exists(self.path("held")), 60, "the held task running")
        self.assertEqual(self.cluster.tasks(job).get(HELD_TASK), "RUNNING")
        cancel = run(["scancel", "%s_%d" % (job, HELD_TASK)], env=self.cluster.env)
        self.assertEqual(cancel.returncode, 0, cancel.stdout)
        self.cluster.wait_until_done(job, 120)
        first_job_seconds = time.monotonic() - started

        status = self.farm("status", "--logs", "logs")
        print("status after the first job:\n" + status.stdout)
        self.assertEqual(status.returncode, 1, status.stdout)
        self.assertIn("frames: 18 complete, 6 missing, 6 failed", status.stdout)
        self.assertIn("tasks: 4 done, 2 failed, 0 running, 0 queued", status.stdout)
        # The shell running the task may outlive the renderer it ran: then the exit status is the
        # renderer's (143, SIGTERM), else the task ended without one.
        self.assertRegex(status.stdout, r"failed: chunk 2 \(frames 9-12\), task %s_2, (exit 143|ended without "
                                        r"finishing): .*\*\*\* JOB \d+ ON \S+ CANCELLED AT" % job)
        self.assertIn("failed: chunk 5 (frames 21-24), task %s_5, exit 1: error: cannot read image " % job,
                      status.stdout)
        self.assertIn("missing: 9-12,23-24", status.stdout)
        for frame in range(1, 25):
            exists = os.path.exists(self.path("out", "f.%04d.exr" % frame))
            self.assertEqual(exists, frame not in (9, 10, 11, 12, 23, 24), "frame %d" % frame)
        kept = {frame: os.stat(self.path("out", "f.%04d.exr" % frame)).st_ino for frame in (21, 22)}

        # The input mended and nothing held: the same command again renders what is missing.
        os.remove(self.path("hold"))
        os.replace(good + ".good", good)
        resumed_at = time.monotonic()
        again = self.submit(submit, "2 of 6 chunks (8 frames)")
        with open(self.path("logs", "job-2.sh")) as f:
            self.assertIn("#SBATCH --array=2,5\n", f.read())
        self.cluster.wait_until_done(again, 120)
        finished = time.monotonic()

        status = self.farm("status", "--logs", "logs")
        print("status after the second job:\n" + status.stdout)
        self.assertEqual(status.returncode, 0, status.stdout)
        self.assertIn("frames: 24 complete, 0 missing, 0 failed", status.stdout)
        with open(self.path("logs", "%s_5.log" % again)) as f:
            self.assertIn("done: 2 frames rendered, 2 skipped (complete already)", f.read())
        for frame, inode in kept.items():
            self.assertEqual(os.stat(self.path("out", "f.%04d.exr" % frame)).st_ino, inode,
                             "frame %d was rendered again" % frame)
        nothing = self.farm(*submit)
        self.assertIn("every frame of the shot exists; nothing to submit", nothing.stdout)

        # Every frame once, nothing else, each equal to the local render bit for bit.
        self.assertEqual(sorted(os.listdir(self.path("out"))), ["f.%04d.exr" % frame for frame in FRAMES])
        pairs = [(self.path("out", "f.%04d.exr" % f), self.path("ref", "f.%04d.exr" % f)) for f in FRAMES]
        diff = run([tools.image_diff, "--exact"] + [path for pair in pairs for path in pair])
        self.assertEqual(diff.returncode, 0, diff.stdout)
        for a, b in pairs:
            self.assertIn("%s %s: 0 of 3072 pixels differ in their bits\n" % (a, b), diff.stdout)

        print("timings: submission to the first job's end %.1f s (cancel included); resubmission to the last "
              "frame %.1f s; submission to the last frame %.1f s" %
              (first_job_seconds, finished - resumed_at, finished - started))


def main():
    parser = argparse.ArgumentParser()
    for option in ("--farm", "--renderer", "--bundle", "--image-diff"):
        parser.add_argument(option, required=True, type=os.path.abspath)
    ShotOnSlurm.tools = parser.parse_args()
    result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
    if not result.wasSuccessful():
        return 1
    return SKIPPED if result.skipped else 0


if __name__ == "__main__":
    sys.exit(main())
