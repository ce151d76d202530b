#!/usr/bin/env python3
"""edge_bleed_farm: renders a shot on a Slurm cluster with edge_bleed_render, and reports it.

  edge_bleed_farm submit --frames LIST --chunk N --logs DIR [scheduler options] -- RENDERER ARGUMENTS
  edge_bleed_farm status --logs DIR

submit sends the shot as one job array: the frames are cut into chunks of N frames, one array
task per chunk, each running the renderer on its chunk with --skip-existing (its thread count
follows SLURM_CPUS_PER_TASK). Each task logs to DIR/<job>_<task>.log and leaves its exit status
in DIR/<job>_<task>.exit; DIR/shot.json records the shot and its jobs. Submitting the same shot
again (same renderer arguments, frames and chunk size, same DIR) submits only the chunks with
frames missing. status reports the frames complete, missing and failed, the tasks queued and
running, and each failed task's last log line; it exits 0 only when every frame exists.

Only Python's standard library is used: it runs wherever the renderer is installed.
"""

import argparse
import datetime
import json
import os
import shlex
import shutil
import subprocess
import sys

PROGRAM = "edge_bleed_farm"
RECORD = "shot.json"
# More frames than this is a mistake in the frame list rather than a shot.
MAX_FRAMES = 1000000
# Options that belong to this command, not to the renderer's arguments.
OWN_OPTIONS = ("--frame", "--frames", "--skip-existing", "--print-frames", "--list", "--help", "-h")


class FarmError(Exception):
    """A problem to report as one line, with nothing submitted."""


# ---------------------------------------------------------------------------------------------
# Frames and chunks


def frame_list_text(frames, steps=True):
    """A short frame list the renderer reads for sorted frames: 1-4, 1-7x2, 1,5,20. Without
    steps, only runs of neighbours become ranges (for Slurm's --array, which writes a step with
    ':')."""
    parts = []
    i = 0
    while i < len(frames):
        j = i + 1
        if j < len(frames):
            step = frames[j] - frames[i]
            while j + 1 < len(frames) and frames[j + 1] - frames[j] == step:
                j += 1
            # Three frames or more at one step, or two neighbours, make a range.
            if (j - i >= 2 and steps) or step == 1:
                parts.append("%d-%d" % (frames[i], frames[j]) + ("x%d" % step if step > 1 else ""))
                i = j + 1
                continue
        parts.append("%d" % frames[i])
        i += 1
    return ",".join(parts)


def chunks_of(frames, size):
    return [frames[i:i + size] for i in range(0, len(frames), size)]


def find_renderer(given):
    if given:
        path = given if os.sep in given else shutil.which(given) or given
    else:
        beside = os.path.join(os.path.dirname(os.path.realpath(__file__)), "edge_bleed_render")
        path = beside if os.access(beside, os.X_OK) else shutil.which("edge_bleed_render")
        if not path:
            raise FarmError("edge_bleed_render is neither beside %s nor on PATH (give --renderer PATH)" % PROGRAM)
    if not os.access(path, os.X_OK):
        raise FarmError("the renderer %s is not an executable file" % path)
    return os.path.abspath(path)


def expected_frames(renderer, arguments, frames):
    """The shot's frames with their output files, as the renderer's own parser reads them."""
    command = [renderer, "--print-frames", "--frames", frames] + arguments
    try:
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
    except OSError as e:
        raise FarmError("cannot run the renderer %s: %s" % (renderer, e.strerror))
    result = []
    # Read as it comes: a list may name every int, and the reading stops past the largest shot.
    for line in process.stdout:
        frame, _, path = line.rstrip("\n").partition("\t")
        result.append((int(frame), path))
        if len(result) > MAX_FRAMES:
            process.kill()
            process.wait()
            raise FarmError("the frame list '%s' holds more than %d frames" % (frames, MAX_FRAMES))
    errors = process.stderr.read()
    if process.wait() != 0:
        lines = [line for line in errors.splitlines() if line.startswith("error: ")]
        reason = lines[0][len("error: "):] if lines else errors.strip() or "exit status %d" % process.returncode
        raise FarmError("the renderer refuses the arguments: %s" % reason)
    if not result:
        raise FarmError("the frame list '%s' holds no frame" % frames)
    return result


# ---------------------------------------------------------------------------------------------
# The shot's record


def record_path(logs):
    return os.path.join(logs, RECORD)


def read_record(logs):
    try:
        with open(record_path(logs)) as f:
            return json.load(f)
    except FileNotFoundError:
        return None
    except (OSError, ValueError) as e:
        raise FarmError("cannot read %s: %s" % (record_path(logs), e))


def write_record(logs, record):
    # Replaced whole, never left half-written.
    temporary = record_path(logs) + ".tmp"
    with open(temporary, "w") as f:
        json.dump(record, f, indent=1)
        f.write("\n")
        f.flush()
        os.fsync(f.fileno())
    os.replace(temporary, record_path(logs))


def same_shot(record, shot):
    keys = ("renderer", "arguments", "frames", "chunk", "directory")
    return all(record.get(key) == shot[key] for key in keys)


def frame_exists(record, path):
    return os.path.isfile(os.path.join(record["directory"], path))


# ---------------------------------------------------------------------------------------------
# Slurm


def run_tool(command):
    """(exit status, standard output, standard error); status None when the tool is missing."""
    try:
        run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
    except OSError:
        return None, "", ""
    return run.returncode, run.stdout, run.stderr


def queued_tasks(jobs):
    """{(job, task): state} of the jobs' array tasks that squeue still shows; None without squeue."""
    status, out, _ = run_tool(["squeue", "--noheader", "--array", "--format=%F|%K|%T"])
    if status != 0:
        return None
    tasks = {}
    for line in out.splitlines():
        fields = line.strip().split("|")
        if len(fields) == 3 and fields[0] in jobs and fields[1].isdigit():
            tasks[(fields[0], int(fields[1]))] = fields[2]
    return tasks


def accounted_tasks(jobs):
    """{(job, task): (state, exit code)} from sacct; None where accounting is not kept."""
    status, out, _ = run_tool(["sacct", "--noheader", "--parsable2", "--allocations", "--jobs", ",".join(jobs),
                               "--format=JobID,State,ExitCode"])
    if status != 0:
        return None
    tasks = {}
    for line in out.splitlines():
        fields = line.strip().split("|")
        if len(fields) != 3 or "_" not in fields[0]:
            continue
        job, _, task = fields[0].partition("_")
        if task.isdigit():
            tasks[(job, int(task))] = (fields[1].split(" ")[0], fields[2])
    return tasks


def sbatch_line(option, value):
    """An #SBATCH line; sbatch reads a value with spaces between double quotes."""
    value = str(value)
    if '"' in value or "\n" in value:
        raise FarmError("%s cannot be given to sbatch in a job script: '%s'" % (option, value))
    return "#SBATCH %s=%s" % (option, '"%s"' % value if any(c.isspace() for c in value) else value)


def job_script(shot, logs, chunks, submitted, options):
    frames = [frame for frame, _ in shot["output"]]
    lines = ["#!/bin/bash",
             sbatch_line("--job-name", options.job_name),
             sbatch_line("--array", frame_list_text(submitted, steps=False)),
             sbatch_line("--output", os.path.join(logs, "%A_%a.log")),
             sbatch_line("--chdir", shot["directory"])]
    for option, value in (("--partition", options.partition), ("--cpus-per-task", options.cpus),
                          ("--mem", options.mem), ("--time", options.time)):
        if value:
            lines.append(sbatch_line(option, value))
    for extra in options.sbatch_arg:
        lines.append("#SBATCH %s" % extra)
    command = [shot["renderer"]] + shot["arguments"]
    lines += [
        "# %s: %d frames (%s) in chunks of %d, one array task per chunk. Each task renders its" %
        (PROGRAM, len(frames), shot["frames"], shot["chunk"]),
        "# chunk and leaves frames that are complete already; the renderer takes its thread count",
        "# from SLURM_CPUS_PER_TASK. The exit status goes to a file beside the log.",
        "chunks=(%s)" % " ".join(shlex.quote(frame_list_text(chunk)) for chunk in chunks),
        'frames=${chunks[$SLURM_ARRAY_TASK_ID]}',
        'echo "%s: job $SLURM_ARRAY_JOB_ID task $SLURM_ARRAY_TASK_ID on $(hostname): frames $frames"' % PROGRAM,
        " ".join(shlex.quote(part) for part in command) + ' --frames "$frames" --skip-existing',
        "status=$?",
        'echo "$status" > %s/"${SLURM_ARRAY_JOB_ID}_${SLURM_ARRAY_TASK_ID}.exit"' % shlex.quote(logs),
        "exit $status",
    ]
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------------------------------------------
# submit


def positive(text, option):
    if not text.isdigit() or int(text) < 1:
        raise FarmError("%s expects a whole number from 1, got '%s'" % (option, text))
    return int(text)


def submit(options, renderer_arguments):
    chunk = positive(options.chunk, "--chunk")
    if options.cpus is not None:
        options.cpus = positive(options.cpus, "--cpus")
    for extra in options.sbatch_arg:
        if not extra.startswith("-") or "\n" in extra:
            raise FarmError("--sbatch-arg expects one sbatch option such as --qos=high, got '%s'" % extra)
    if not renderer_arguments:
        raise FarmError("no renderer arguments after '--' (the bundle, --input, --set, --output, ...)")
    for argument in renderer_arguments:
        if argument in OWN_OPTIONS:
            raise FarmError("%s is not for the renderer's arguments (%s gives each task its frames)" %
                            (argument, PROGRAM))
    renderer = find_renderer(options.renderer)
    output = expected_frames(renderer, renderer_arguments, options.frames)
    # Every task would fail on it.
    folder = os.path.dirname(output[0][1]) or "."
    if not os.path.isdir(folder):
        raise FarmError("the output folder %s does not exist (the nodes write the frames there)" % folder)
    logs = os.path.abspath(options.logs)
    shot = {"renderer": renderer, "arguments": renderer_arguments, "frames": options.frames, "chunk": chunk,
            "directory": os.getcwd(), "output": output}
    chunks = chunks_of([frame for frame, _ in output], chunk)

    record = read_record(logs)
    if record is not None and not same_shot(record, shot):
        raise FarmError("%s holds another shot (frames %s, chunks of %d): give this one its own --logs folder" %
                        (logs, record.get("frames"), record.get("chunk", 0)))
    if record is None:
        record = dict(shot, version=1, submissions=[])
    # Chunks with a frame missing: all of them the first time.
    missing = [index for index, part in enumerate(chunks_of(output, chunk))
               if not all(frame_exists(record, path) for _, path in part)]
    if not missing:
        print("%s: every frame of the shot exists; nothing to submit" % PROGRAM)
        return 0

    if record["submissions"] and not options.dry_run:
        jobs = [s["job"] for s in record["submissions"]]
        active = queued_tasks(jobs)
        if active:
            job = sorted(set(job for job, _ in active))[0]
            raise FarmError("job %s of this shot is still queued or running: wait for it or scancel %s first" %
                            (job, job))
    script = job_script(shot, logs, chunks, missing, options)
    if options.dry_run:
        sys.stdout.write(script)
        return 0

    if shutil.which("sbatch") is None:
        raise FarmError("sbatch is not on PATH: submit from a machine with Slurm's commands")
    os.makedirs(logs, exist_ok=True)
    script_path = os.path.join(logs, "job-%d.sh" % (len(record["submissions"]) + 1))
    with open(script_path, "w") as f:
        f.write(script)
    status, out, err = run_tool(["sbatch", "--parsable", script_path])
    job = out.strip().split(";")[0]
    if status != 0 or not job.isdigit():
        os.remove(script_path)
        reason = err.strip() or out.strip() or "exit status %s" % status
        raise FarmError("sbatch refused the job: %s" % reason.replace("\n", " "))
    record["submissions"].append({"job": job, "chunks": missing, "script": os.path.basename(script_path),
                                  "time": datetime.datetime.now().isoformat(timespec="seconds")})
    write_record(logs, record)
    frames_missing = sum(len(chunks[index]) for index in missing)
    print("submitted job %s: %d of %d chunks (%d frames) of %d frames, chunks of %d; logs in %s" %
          (job, len(missing), len(chunks), frames_missing, len(output), chunk, logs))
    return 0


# ---------------------------------------------------------------------------------------------
# status


def log_summary(path):
    """The log's last line, and the scheduler's own line when it ended the task (cancelled, out
    of time: "slurmstepd: error: *** JOB 12 ON node CANCELLED AT ... ***"); None without a log."""
    try:
        with open(path, errors="replace") as f:
            lines = [line.strip() for line in f if line.strip()]
    except OSError:
        return None
    if not lines:
        return "(empty log)"
    scheduler = [line for line in lines if line.startswith("slurmstepd") and "***" in line]
    if scheduler and scheduler[-1] != lines[-1]:
        return "%s [%s]" % (lines[-1], scheduler[-1])
    return lines[-1]


def task_state(logs, job, task, queue, accounting):
    """('queued' | 'running' | 'done' | 'failed' | 'not run', detail)."""
    log = os.path.join(logs, "%s_%d.log" % (job, task))
    if queue is not None and (job, task) in queue:
        return ("queued" if queue[(job, task)] == "PENDING" else "running"), queue[(job, task)].lower()
    if accounting is not None and (job, task) in accounting:
        state, code = accounting[(job, task)]
        if state == "COMPLETED":
            return "done", ""
        if state in ("PENDING", "RUNNING", "REQUEUED", "RESIZING", "SUSPENDED"):
            return "running", state.lower()
        line = log_summary(log)
        return "failed", "%s, exit %s: %s" % (state.lower(), code, line if line is not None else "no log")
    try:
        with open(os.path.join(logs, "%s_%d.exit" % (job, task))) as f:
            code = f.read().strip()
    except OSError:
        code = None
    if code == "0":
        return "done", ""
    line = log_summary(log)
    if code is not None:
        return "failed", "exit %s: %s" % (code, line)
    if line is not None:
        return "failed", "ended without finishing: %s" % line
    return "not run", ""


def status(options):
    logs = os.path.abspath(options.logs)
    record = read_record(logs)
    if record is None:
        raise FarmError("no shot in %s (no %s): submit one with %s submit --logs %s" %
                        (logs, RECORD, PROGRAM, options.logs))
    output = [tuple(pair) for pair in record["output"]]
    chunk_frames = chunks_of(output, record["chunk"])
    jobs = [s["job"] for s in record["submissions"]]
    queue = queued_tasks(jobs)
    accounting = accounted_tasks(jobs) if jobs else None

    # Each chunk's latest task.
    latest = {}
    for submission in record["submissions"]:
        for index in submission["chunks"]:
            latest[index] = submission["job"]
    counts = {"queued": 0, "running": 0, "done": 0, "failed": 0, "not run": 0}
    complete, missing, failed, failures = [], [], [], []
    for index, part in enumerate(chunk_frames):
        state, detail = ("not run", "")
        if index in latest:
            state, detail = task_state(logs, latest[index], index, queue, accounting)
            counts[state] += 1
        absent = [frame for frame, path in part if not frame_exists(record, path)]
        complete += [frame for frame, _ in part if frame not in absent]
        missing += absent
        if state == "failed" and absent:
            failed += absent
            failures.append("failed: chunk %d (frames %s), task %s_%d, %s" %
                            (index, frame_list_text([f for f, _ in part]), latest[index], index, detail))

    print("shot: %d frames (%s) in %d chunks of %d, output %s" %
          (len(output), record["frames"], len(chunk_frames), record["chunk"], output_pattern(record)))
    print("jobs: %s" % (", ".join("%s (chunks %s)" % (s["job"], frame_list_text(s["chunks"], steps=False))
                                  for s in record["submissions"]) or "none"))
    source = "squeue and sacct" if accounting is not None else "squeue and the logs" if queue is not None else \
        "the logs (squeue did not answer)"
    print("tasks: %d done, %d failed, %d running, %d queued, %d not run (from %s)" %
          (counts["done"], counts["failed"], counts["running"], counts["queued"], counts["not run"], source))
    print("frames: %d complete, %d missing, %d failed" % (len(complete), len(missing), len(failed)))
    for line in failures:
        print(line)
    if missing:
        print("missing: %s" % frame_list_text(sorted(missing)))
        if counts["queued"] + counts["running"] == 0:
            print("submit the shot again (the same %s submit command) to render what is missing" % PROGRAM)
    return 0 if not missing else 1


def output_pattern(record):
    arguments = record["arguments"]
    for i, argument in enumerate(arguments[:-1]):
        if argument in ("--output", "-o"):
            return arguments[i + 1]
    return record["output"][0][1]


# ---------------------------------------------------------------------------------------------


def parse(argv):
    parser = argparse.ArgumentParser(
        prog=PROGRAM, description="Renders a shot on a Slurm cluster with edge_bleed_render, and reports it.")
    commands = parser.add_subparsers(dest="command", metavar="{submit,status}")
    commands.required = True
    sub = commands.add_parser(
        "submit", help="submit a shot as one job array (again: only the chunks with frames missing)",
        usage="%s submit --frames LIST --chunk N --logs DIR [options] -- BUNDLE [renderer arguments]" % PROGRAM)
    sub.add_argument("--frames", required=True, help="the shot's frames: 1-200, 1-200x2, 1-10,20,30-40")
    sub.add_argument("--chunk", required=True, help="frames per array task")
    sub.add_argument("--logs", required=True,
                     help="folder for the tasks' logs and the shot's record, on storage the nodes share")
    sub.add_argument("--partition", help="Slurm partition")
    sub.add_argument("--cpus", help="CPUs per task (the renderer's thread count)")
    sub.add_argument("--mem", help="memory per node, as sbatch takes it (8G)")
    sub.add_argument("--time", help="time limit per task, as sbatch takes it (1:00:00)")
    sub.add_argument("--job-name", default="edge_bleed_render", help="the job's name (default edge_bleed_render)")
    sub.add_argument("--sbatch-arg", action="append", default=[], metavar="ARG",
                     help="another sbatch option, written --sbatch-arg=--qos=high (repeatable)")
    sub.add_argument("--renderer", help="the renderer (default: the edge_bleed_render beside this command)")
    sub.add_argument("--dry-run", action="store_true", help="print the job script instead of submitting it")
    stat = commands.add_parser("status", help="report a shot's frames and tasks; exit 0 only when every frame exists")
    stat.add_argument("--logs", required=True, help="the folder given to submit")
    if "--" in argv:
        split = argv.index("--")
        return parser.parse_args(argv[:split]), argv[split + 1:]
    return parser.parse_args(argv), []


def main(argv):
    options, renderer_arguments = parse(argv)
    try:
        if options.command == "submit":
            return submit(options, renderer_arguments)
        if renderer_arguments:
            raise FarmError("status takes no renderer arguments")
        return status(options)
    except FarmError as e:
        sys.stderr.write("%s: error: %s\n" % (PROGRAM, e))
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
