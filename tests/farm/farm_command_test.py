"""edge_bleed_farm without a scheduler: Slurm's commands are stand-ins on PATH that record how
they were called and answer what a test sets. Bad input is refused with a clear message and
nothing submitted; the job script renders each chunk with the renderer; resubmission sends only
the chunks with frames missing; status reads the queue, accounting or the logs.

  farm_command_test.py --farm F --renderer R --bundle B --image-diff D
"""

import argparse
import json
import os
import runpy
import subprocess
import sys
import tempfile
import unittest

# The helpers beside this file, imported without leaving compiled copies in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from farm_support import write_png, write_shot_inputs  # noqa: E402

TOOLS = None

# A stand-in for one of Slurm's commands: logs its arguments, then answers from files the test
# writes ("<name>.out", "<name>.err", "<name>.status").
STAND_IN = """#!/bin/sh
here=$(dirname "$0")
name=$(basename "$0")
printf '%s\\n' "$*" >> "$here/$name.calls"
[ -f "$here/$name.out" ] && cat "$here/$name.out"
[ -f "$here/$name.err" ] && cat "$here/$name.err" >&2
exit $(cat "$here/$name.status" 2>/dev/null || echo 0)
"""


def farm_functions():
    """The farm command's functions, from the file itself (its main does not run)."""
    return runpy.run_path(TOOLS.farm, run_name="edge_bleed_farm")


class FarmTestCase(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="eb_farm_")
        self.folder = self.scratch.name
        self.bin = self.path("bin")
        os.makedirs(self.bin)
        for name in ("sbatch", "squeue", "sacct"):
            self.stand_in(name)
        self.answer("sbatch", out="4242\n")
        # No accounting, like a cluster without slurmdbd.
        self.answer("sacct", err="Slurm accounting storage is disabled\n", status=1)
        write_shot_inputs(self.path("in"), range(1, 11), 16, 12)
        os.makedirs(self.path("out"))
        self.renderer_arguments = [TOOLS.bundle, "--input", "Source=in/src.%04d.png", "--output", "out/f.%04d.png"]

    def tearDown(self):
        self.scratch.cleanup()

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def stand_in(self, name):
        with open(os.path.join(self.bin, name), "w") as f:
            f.write(STAND_IN)
        os.chmod(os.path.join(self.bin, name), 0o755)

    def answer(self, name, out=None, err=None, status=0):
        for suffix, text in ((".out", out), (".err", err), (".status", str(status))):
            target = os.path.join(self.bin, name + suffix)
            if text is None:
                if os.path.exists(target):
                    os.remove(target)
            else:
                with open(target, "w") as f:
                    f.write(text)

    def calls(self, name):
        try:
            with open(os.path.join(self.bin, name + ".calls")) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def farm(self, *arguments, path=None):
        env = dict(os.environ, PATH=path if path is not None else self.bin + os.pathsep + os.environ["PATH"])
        return subprocess.run([TOOLS.farm] + list(arguments), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              universal_newlines=True, env=env, cwd=self.folder)

    def submit(self, *extra, frames="1-10", chunk="4", renderer_arguments=None, path=None):
        arguments = ["submit", "--frames", frames, "--chunk", chunk, "--logs", "logs"] + list(extra) + ["--"]
        return self.farm(*(arguments + (self.renderer_arguments if renderer_arguments is None else
                                        renderer_arguments)), path=path)

    def render(self, frames):
        run = subprocess.run([TOOLS.renderer] + self.renderer_arguments + ["--frames", frames, "--quiet"],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True,
                             cwd=self.folder)
        self.assertEqual(run.returncode, 0, run.stdout)


class BadInput(FarmTestCase):
    """Each is refused with one clear line and exit status 2; sbatch is never called and no
    record or job script is left."""

    def check_refused(self, run, message):
        self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
        self.assertIn("edge_bleed_farm: error: " + message, run.stderr)
        self.assertEqual(self.calls("sbatch"), [])
        self.assertFalse(os.path.exists(self.path("logs", "shot.json")))
        self.assertFalse(os.path.exists(self.path("logs", "job-1.sh")))

    def test_refusals(self):
        no_pattern = self.renderer_arguments[:-1] + ["out/f.png"]
        cases = [
            ("empty frame list", dict(frames=""), "the renderer refuses the arguments: --frames list is empty"),
            ("garbage frame list", dict(frames="1-5,six"),
             "the renderer refuses the arguments: --frames entry 'six' is not a frame"),
            ("backwards range", dict(frames="9-2"),
             "the renderer refuses the arguments: --frames range '9-2' ends before it starts"),
            ("chunk of 0", dict(chunk="0"), "--chunk expects a whole number from 1, got '0'"),
            ("chunk not a number", dict(chunk="four"), "--chunk expects a whole number from 1, got 'four'"),
            ("output without a frame pattern", dict(renderer_arguments=no_pattern),
             "the renderer refuses the arguments: --output needs a frame pattern"),
            ("frames among the renderer's arguments", dict(renderer_arguments=self.renderer_arguments + ["--frames",
                                                                                                         "1-3"]),
             "--frames is not for the renderer's arguments"),
            ("no renderer arguments", dict(renderer_arguments=[]), "no renderer arguments after '--'"),
            ("bad renderer option", dict(renderer_arguments=self.renderer_arguments + ["--fast"]),
             "the renderer refuses the arguments: unknown arguments: --fast"),
            ("more frames than a shot", dict(frames="1-2000000"),
             "the frame list '1-2000000' holds more than 1000000 frames"),
            ("missing output folder", dict(renderer_arguments=self.renderer_arguments[:-1] + ["nowhere/f.%04d.exr"]),
             "the output folder nowhere does not exist"),
        ]
        for name, arguments, message in cases:
            with self.subTest(name):
                self.check_refused(self.submit(**arguments), message)

    def test_sbatch_missing(self):
        os.remove(os.path.join(self.bin, "sbatch"))
        # A PATH with Python and the stand-ins left, and no sbatch.
        python = self.path("python")
        os.makedirs(python)
        os.symlink(sys.executable, os.path.join(python, "python3"))
        self.check_refused(self.submit(path=self.bin + os.pathsep + python), "sbatch is not on PATH")

    def test_sbatch_refusing(self):
        self.answer("sbatch", err="sbatch: error: Batch job submission failed: Invalid partition name specified\n",
                    status=1)
        run = self.submit("--partition", "nowhere")
        self.assertEqual(run.returncode, 2, run.stderr)
        self.assertIn("edge_bleed_farm: error: sbatch refused the job: sbatch: error: Batch job submission failed: "
                      "Invalid partition name specified", run.stderr)
        self.assertEqual(len(self.calls("sbatch")), 1)
        self.assertFalse(os.path.exists(self.path("logs", "shot.json")))
        self.assertFalse(os.path.exists(self.path("logs", "job-1.sh")))

    def test_another_shot_in_the_same_logs(self):
        self.assertEqual(self.submit().returncode, 0)
        run = self.submit(frames="1-8")
        self.assertEqual(run.returncode, 2)
        self.assertIn("holds another shot (frames 1-10, chunks of 4): give this one its own --logs folder", run.stderr)
        self.assertEqual(len(self.calls("sbatch")), 1)


class Submission(FarmTestCase):
    def test_dry_run_prints_a_job_script_that_renders_each_chunk(self):
        run = self.submit("--dry-run", "--partition", "comp", "--cpus", "2", "--mem", "4G", "--time", "0:30:00",
                          "--sbatch-arg=--qos=high", "--sbatch-arg=--account=shots", "--job-name", "sh010 bleed")
        self.assertEqual(run.returncode, 0, run.stderr)
        script = run.stdout
        for line in ("#SBATCH --array=0-2", '#SBATCH --job-name="sh010 bleed"',
                     "#SBATCH --output=%s/%%A_%%a.log" % self.path("logs"), "#SBATCH --chdir=%s" % self.folder,
                     "#SBATCH --partition=comp", "#SBATCH --cpus-per-task=2",
                     "#SBATCH --mem=4G", "#SBATCH --time=0:30:00", "#SBATCH --qos=high", "#SBATCH --account=shots",
                     "chunks=(1-4 5-8 9-10)"):
            self.assertIn(line + "\n", script)
        self.assertIn('--frames "$frames" --skip-existing', script)
        # Nothing submitted or written.
        self.assertEqual(self.calls("sbatch"), [])
        self.assertFalse(os.path.exists(self.path("logs")))

        # The script as a task runs it: chunk 1 renders frames 5-8 and records its exit status.
        os.makedirs(self.path("logs"))
        env = dict(os.environ, SLURM_ARRAY_TASK_ID="1", SLURM_ARRAY_JOB_ID="77", SLURM_CPUS_PER_TASK="1")
        task = subprocess.run(["bash", "-c", script], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              universal_newlines=True, env=env, cwd=self.folder)
        self.assertEqual(task.returncode, 0, task.stdout)
        self.assertIn("job 77 task 1", task.stdout)
        self.assertIn("done: 4 frames rendered, 0 skipped (complete already)", task.stdout)
        self.assertEqual(sorted(os.listdir(self.path("out"))), ["f.%04d.png" % f for f in range(5, 9)])
        with open(self.path("logs", "77_1.exit")) as f:
            self.assertEqual(f.read().strip(), "0")

    def test_resubmission_sends_only_chunks_with_frames_missing(self):
        first = self.submit("--cpus", "2")
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertIn("submitted job 4242: 3 of 3 chunks (10 frames) of 10 frames, chunks of 4; logs in %s" %
                      self.path("logs"), first.stdout)
        self.assertEqual(self.calls("sbatch"), ["--parsable %s" % self.path("logs", "job-1.sh")])
        with open(self.path("logs", "shot.json")) as f:
            record = json.load(f)
        self.assertEqual(record["submissions"][0]["job"], "4242")
        self.assertEqual(record["submissions"][0]["chunks"], [0, 1, 2])

        # While a task of the shot is queued, the shot is not submitted again.
        self.answer("squeue", out="4242|2|PENDING\n4100|0|RUNNING\n")
        busy = self.submit()
        self.assertEqual(busy.returncode, 2)
        self.assertIn("job 4242 of this shot is still queued or running: wait for it or scancel 4242 first",
                      busy.stderr)

        # Chunk 0 and half of chunk 2 rendered: chunks 1 and 2 go again.
        self.answer("squeue", out="")
        self.answer("sbatch", out="4300\n")
        self.render("1-4,9")
        second = self.submit("--cpus", "2")
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertIn("submitted job 4300: 2 of 3 chunks (6 frames)", second.stdout)
        with open(self.path("logs", "job-2.sh")) as f:
            self.assertIn("#SBATCH --array=1-2\n", f.read())

        self.render("5-8,10")
        done = self.submit("--cpus", "2")
        self.assertEqual(done.returncode, 0)
        self.assertIn("every frame of the shot exists; nothing to submit", done.stdout)
        self.assertEqual(len(self.calls("sbatch")), 2)


class Status(FarmTestCase):
    def write_task(self, job, task, log, code=None):
        with open(self.path("logs", "%s_%d.log" % (job, task)), "w") as f:
            f.write(log)
        if code is not None:
            with open(self.path("logs", "%s_%d.exit" % (job, task)), "w") as f:
                f.write("%d\n" % code)

    def test_reports_frames_tasks_and_failures_from_the_logs(self):
        self.assertEqual(self.submit(chunk="2").returncode, 0)  # chunks 1-2 3-4 5-6 7-8 9-10
        self.render("1-2,5")
        self.write_task("4242", 0, "edge_bleed_farm: job 4242 task 0\ndone: 2 frames rendered\n", 0)
        self.write_task("4242", 1, "frame 3 ...\nerror: cannot read image in/src.0003.png: Not a PNG file\n", 1)
        self.write_task("4242", 2, "[1/2] frame 5 -> out/f.0005.png\n"
                        "slurmstepd: error: *** JOB 4245 ON node1 CANCELLED AT 2024-05-01T10:00:00 ***\n")
        self.answer("squeue", out="4242|3|RUNNING\n4242|4|PENDING\n")
        run = self.farm("status", "--logs", "logs")
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertEqual(run.stdout.splitlines(), [
            "shot: 10 frames (1-10) in 5 chunks of 2, output out/f.%04d.png",
            "jobs: 4242 (chunks 0-4)",
            "tasks: 1 done, 2 failed, 1 running, 1 queued, 0 not run (from squeue and the logs)",
            "frames: 3 complete, 7 missing, 3 failed",
            "failed: chunk 1 (frames 3-4), task 4242_1, exit 1: error: cannot read image in/src.0003.png: "
            "Not a PNG file",
            "failed: chunk 2 (frames 5-6), task 4242_2, ended without finishing: slurmstepd: error: *** JOB 4245 ON "
            "node1 CANCELLED AT 2024-05-01T10:00:00 ***",
            "missing: 3-4,6-10",
        ])

    def test_reads_accounting_where_it_is_kept(self):
        self.assertEqual(self.submit(chunk="5").returncode, 0)
        self.render("1-5")
        self.write_task("4242", 1, "frame 6\nslurmstepd: error: *** JOB 4244 ON n1 DUE TO TIME LIMIT ***\n")
        self.answer("sacct", out="4242_0|COMPLETED|0:0\n4242_1|TIMEOUT|0:15\n", status=0)
        run = self.farm("status", "--logs", "logs")
        self.assertEqual(run.returncode, 1)
        self.assertIn("tasks: 1 done, 1 failed, 0 running, 0 queued, 0 not run (from squeue and sacct)", run.stdout)
        self.assertIn("failed: chunk 1 (frames 6-10), task 4242_1, timeout, exit 0:15: slurmstepd: error: *** JOB "
                      "4244 ON n1 DUE TO TIME LIMIT ***", run.stdout)
        self.assertIn("--jobs 4242", self.calls("sacct")[0])

    def test_every_frame_present_exits_0(self):
        self.assertEqual(self.submit().returncode, 0)
        self.render("1-10")
        run = self.farm("status", "--logs", "logs")
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertIn("frames: 10 complete, 0 missing, 0 failed", run.stdout)

    def test_no_shot(self):
        run = self.farm("status", "--logs", "nowhere")
        self.assertEqual(run.returncode, 2)
        self.assertIn("edge_bleed_farm: error: no shot in %s (no shot.json)" % self.path("nowhere"), run.stderr)


class FrameListText(unittest.TestCase):
    def test_lists_the_renderer_reads_back(self):
        frame_list_text = farm_functions()["frame_list_text"]
        cases = [([1, 2, 3, 4], True, "1-4"), ([1, 3, 5, 7], True, "1-7x2"), ([1, 3, 5, 7], False, "1,3,5,7"),
                 ([1, 5], True, "1,5"), ([4, 5], False, "4-5"), ([-3, -2, -1, 7, 20, 21], True, "-3--1,7,20-21"),
                 ([2, 3, 5], False, "2-3,5"), ([9], True, "9")]
        for frames, steps, text in cases:
            with self.subTest(frames=frames, steps=steps):
                self.assertEqual(frame_list_text(frames, steps), text)


class ExactImageDiff(unittest.TestCase):
    def test_counts_pixels_that_differ_in_any_bit(self):
        with tempfile.TemporaryDirectory(prefix="eb_diff_") as folder:
            write_png(os.path.join(folder, "a.png"), 4, 3, lambda x, y: (x * 60, y * 80, 7, 255))
            write_png(os.path.join(folder, "b.png"), 4, 3, lambda x, y: (x * 60, y * 80, 8 if (x, y) == (2, 1) else 7,
                                                                         255))
            paths = [os.path.join(folder, name) for name in ("a.png", "b.png", "a.png", "a.png")]
            run = subprocess.run([TOOLS.image_diff, "--exact"] + paths, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, universal_newlines=True)
            self.assertEqual(run.returncode, 0, run.stdout)
            self.assertEqual(run.stdout.splitlines(), ["%s %s: 1 of 12 pixels differ in their bits" % tuple(paths[:2]),
                                                       "%s %s: 0 of 12 pixels differ in their bits" % tuple(paths[2:])])


def main():
    global TOOLS
    parser = argparse.ArgumentParser()
    for option in ("--farm", "--renderer", "--bundle", "--image-diff"):
        parser.add_argument(option, required=True, type=os.path.abspath)
    TOOLS = parser.parse_args()
    return 0 if unittest.main(argv=[sys.argv[0], "-v"], exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
