#!/usr/bin/env python3
"""The exact Euclidean distance transform that Edge Bleed's CPU path is measured against.

What it times, on the pictures bench_frame renders (a smooth Source and a soft-edged disc
Matte, bench/FramePictures.h), per frame:
  1. the matte's boundary pixels: inside pixels (alpha >= 0.5) with an outside pixel among
     their eight neighbours;
  2. OpenCV's exact transform with nearest-pixel labels over them (distanceTransformWithLabels
     with DIST_L2, DIST_MASK_PRECISE, DIST_LABEL_PIXEL): every pixel's distance to, and label
     of, the nearest boundary pixel;
  3. the gather of the source colour at each pixel's nearest boundary pixel, kept inside the
     matte as Preserve Inside keeps it.
That is the simplest tool that extends colours beyond a matte: no sub-pixel edge, no blur, no
Mirror. The median of the timed frames is printed per size, after one untimed warm-up frame.

Usage: exact_transform.py [--frames N] [--threads N] [--rounds N] [--bench-frame PATH ...]
  --frames N       timed frames per size and round (default 5)
  --threads N      OpenCV's threads, and the CPU backend's for bench_frame (default 2)
  --rounds N       rounds (default 1): every round times each program once per size, in turn,
                   so that builds and the exact transform meet the same load
  --bench-frame P  also time Edge Bleed's fast CPU path with that bench_frame program (a Release
                   build's build/bench/bench_frame); may be given more than once (old and new)
Prints, per size, the median over the rounds of each round's median frame time and CPU time
(all threads), and the median of each bench_frame's per-round ratios to the exact transform
measured in the same round, of frame time and of CPU time (below 1: faster). On a machine that
others load, the CPU-time ratio moves less than the frame-time one.
Needs OpenCV for Python (Debian: python3-opencv) and NumPy; run it with the Python those are
installed for (Debian's python3).
"""

import argparse
import os
import statistics
import subprocess
import time

import cv2
import numpy as np


def source_picture(w, h):
    """bench_frame's Source: red and green ramps, a blue wave, opaque (rows bottom-up)."""
    x = np.arange(w, dtype=np.float32)
    y = np.arange(h, dtype=np.float32)
    picture = np.empty((h, w, 4), dtype=np.float32)
    picture[:, :, 0] = (x / w)[None, :]
    picture[:, :, 1] = (y / h)[:, None]
    picture[:, :, 2] = 0.5 + 0.5 * np.sin(np.float32(0.05) * (x[None, :] + y[:, None]))
    picture[:, :, 3] = 1.0
    return picture


def matte_picture(w, h):
    """bench_frame's Matte: a disc of radius 0.3 * min(w, h) with a one-pixel soft edge."""
    r = 0.3 * min(w, h)
    x = np.arange(w, dtype=np.float64) + 0.5 - 0.5 * w
    y = np.arange(h, dtype=np.float64) + 0.5 - 0.5 * h
    d = np.hypot(x[None, :], y[:, None])
    return np.clip(r - d + 0.5, 0.0, 1.0).astype(np.float32)


def nearest_boundary(alpha):
    """The inside mask, the boundary pixels' flat indices and every pixel's nearest label."""
    inside = (alpha >= 0.5).astype(np.uint8)
    # Inside pixels with an outside neighbour: an inside pixel whose 3x3 minimum is outside.
    boundary = inside & (1 - cv2.erode(inside, np.ones((3, 3), np.uint8), borderType=cv2.BORDER_REPLICATE))
    # distanceTransformWithLabels measures to the nearest zero pixel: the boundary is zero.
    _, labels = cv2.distanceTransformWithLabels(
        1 - boundary, cv2.DIST_L2, cv2.DIST_MASK_PRECISE, labelType=cv2.DIST_LABEL_PIXEL
    )
    # With DIST_LABEL_PIXEL, zero pixels are labelled 1, 2, ... in row-major order.
    return inside, np.flatnonzero(boundary.ravel() == 1), labels.ravel()


def extend(source, alpha):
    """One frame: boundary, exact transform with labels, colour gather; returns the picture."""
    inside, boundary_pixels, labels = nearest_boundary(alpha)
    nearest = boundary_pixels[labels - 1]
    flat = source.reshape(-1, 4)
    result = flat[nearest]
    keep = inside.ravel() == 1
    result[keep] = flat[keep]
    return result.reshape(source.shape)


def check(alpha):
    """The labels name boundary pixels: each boundary pixel is its own nearest."""
    _, boundary_pixels, labels = nearest_boundary(alpha)
    if not np.array_equal(boundary_pixels[labels[boundary_pixels] - 1], boundary_pixels):
        raise SystemExit("distanceTransformWithLabels did not number the boundary pixels in row-major order")


def time_exact(source, alpha, frames):
    """(median frame ms, median CPU ms of all the process's threads) of `frames` timed frames,
    after one warm-up frame."""
    extend(source, alpha)
    times = []
    cpu_times = []
    for _ in range(frames):
        start = time.perf_counter()
        cpu_start = time.process_time()
        extend(source, alpha)
        cpu_times.append(1e3 * (time.process_time() - cpu_start))
        times.append(1e3 * (time.perf_counter() - start))
    return statistics.median(times), statistics.median(cpu_times)


def time_bench_frame(program, w, h, threads, frames):
    """bench_frame's fast path in a child process: (median frame ms, median CPU ms)."""
    out = subprocess.run(
        [program, "--child", "fast", str(w), str(h), str(threads), str(frames)],
        check=True,
        capture_output=True,
        text=True,
    ).stdout
    for line in out.splitlines():
        fields = line.split()
        if fields and fields[0] == "figures":
            return float(fields[1]), float(fields[8])
    raise SystemExit(f"{program} printed no figures")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--frames", type=int, default=5)
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--bench-frame", action="append", default=[])
    args = parser.parse_args()
    cv2.setNumThreads(args.threads)
    print(
        f"exact transform: OpenCV {cv2.__version__}, {cv2.getNumThreads()} threads; "
        f"{args.frames} timed frames per size, {args.rounds} rounds; load average {os.getloadavg()[0]:.2f}"
    )
    sizes = ((1920, 1080), (3840, 2160))
    pictures = {}
    for w, h in sizes:
        pictures[(w, h)] = (source_picture(w, h), matte_picture(w, h))
        check(pictures[(w, h)][1])
    exact = {size: [] for size in sizes}
    frame = {(program, size): [] for program in args.bench_frame for size in sizes}
    for _ in range(args.rounds):
        for size in sizes:
            exact[size].append(time_exact(*pictures[size], args.frames))
            for program in args.bench_frame:
                frame[(program, size)].append(time_bench_frame(program, *size, args.threads, args.frames))
    print(f"{'size':<10} {'program':<40} {'ms':>8} {'cpu ms':>8} {'/ exact':>8} {'cpu /':>8}")
    for size in sizes:
        label = f"{size[0]}x{size[1]}"
        exact_ms = statistics.median(e[0] for e in exact[size])
        exact_cpu = statistics.median(e[1] for e in exact[size])
        print(f"{label:<10} {'exact transform (OpenCV)':<40} {exact_ms:8.1f} {exact_cpu:8.1f} {1.0:8.2f} {1.0:8.2f}")
        for program in args.bench_frame:
            ms = statistics.median(f[0] for f in frame[(program, size)])
            cpu = statistics.median(f[1] for f in frame[(program, size)])
            ratios = [f[0] / e[0] for f, e in zip(frame[(program, size)], exact[size])]
            cpu_ratios = [f[1] / e[1] for f, e in zip(frame[(program, size)], exact[size])]
            print(
                f"{label:<10} {program[-40:]:<40} {ms:8.1f} {cpu:8.1f} "
                f"{statistics.median(ratios):8.2f} {statistics.median(cpu_ratios):8.2f}"
            )
    print(f"load average at the end {os.getloadavg()[0]:.2f}")


if __name__ == "__main__":
    main()
