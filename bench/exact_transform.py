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

Usage: exact_transform.py [frames per size, default 5] [threads, default 2]
Needs OpenCV for Python (Debian: python3-opencv) and NumPy; run it with the Python those are
installed for (Debian's python3).
"""

import statistics
import sys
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


def extend(source, alpha):
    """One frame: boundary, exact transform with labels, colour gather; returns the picture."""
    inside = (alpha >= 0.5).astype(np.uint8)
    # Inside pixels with an outside neighbour: an inside pixel whose 3x3 minimum is outside.
    boundary = inside & (1 - cv2.erode(inside, np.ones((3, 3), np.uint8), borderType=cv2.BORDER_REPLICATE))
    # distanceTransformWithLabels measures to the nearest zero pixel: the boundary is zero.
    _, labels = cv2.distanceTransformWithLabels(
        1 - boundary, cv2.DIST_L2, cv2.DIST_MASK_PRECISE, labelType=cv2.DIST_LABEL_PIXEL
    )
    # With DIST_LABEL_PIXEL, zero pixels are labelled 1, 2, ... in row-major order.
    boundary_pixels = np.flatnonzero(boundary.ravel() == 1)
    nearest = boundary_pixels[labels.ravel() - 1]
    flat = source.reshape(-1, 4)
    result = flat[nearest]
    keep = inside.ravel() == 1
    result[keep] = flat[keep]
    return result.reshape(source.shape)


def check(source, alpha):
    """The labels name boundary pixels: each boundary pixel is its own nearest."""
    inside = (alpha >= 0.5).astype(np.uint8)
    boundary = inside & (1 - cv2.erode(inside, np.ones((3, 3), np.uint8), borderType=cv2.BORDER_REPLICATE))
    _, labels = cv2.distanceTransformWithLabels(
        1 - boundary, cv2.DIST_L2, cv2.DIST_MASK_PRECISE, labelType=cv2.DIST_LABEL_PIXEL
    )
    boundary_pixels = np.flatnonzero(boundary.ravel() == 1)
    if not np.array_equal(boundary_pixels[labels.ravel()[boundary_pixels] - 1], boundary_pixels):
        raise SystemExit("distanceTransformWithLabels did not number the boundary pixels in row-major order")


def main():
    frames = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    threads = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    cv2.setNumThreads(threads)
    print(f"exact transform (OpenCV {cv2.__version__}, {cv2.getNumThreads()} threads), {frames} timed frames per size")
    print(f"{'size':<10} {'median ms':>10} {'min ms':>8} {'max ms':>8}")
    for w, h in ((1920, 1080), (3840, 2160)):
        source = source_picture(w, h)
        alpha = matte_picture(w, h)
        check(source, alpha)
        extend(source, alpha)  # warm-up
        times = []
        for _ in range(frames):
            start = time.perf_counter()
            extend(source, alpha)
            times.append(1e3 * (time.perf_counter() - start))
        print(f"{w}x{h:<5} {statistics.median(times):10.1f} {min(times):8.1f} {max(times):8.1f}")


if __name__ == "__main__":
    main()
