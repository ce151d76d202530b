"""What the farm tests share: small PNG pictures written with the standard library, and the
inputs of a shot whose frames differ from each other."""

import math
import os
import struct
import zlib


def write_png(path, width, height, pixel):
    """An 8-bit RGBA PNG; pixel(x, y) gives (r, g, b, a) in 0..255, top row first."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def write_shot_inputs(folder, frames, width=64, height=48):
    """src.%04d.png: colour bands that move with the frame; matte.png: a disc."""
    os.makedirs(folder, exist_ok=True)
    for frame in frames:
        def source(x, y, frame=frame):
            phase = (x + 3 * frame) / 9.0
            return (int(127 + 120 * math.sin(phase)), (y * 5 + frame * 11) % 256, (x * 3 + y) % 256, 255)
        write_png(os.path.join(folder, "src.%04d.png" % frame), width, height, source)

    def matte(x, y):
        inside = (x - width / 2) ** 2 + (y - height / 2) ** 2 < (height / 3) ** 2
        return (255, 255, 255, 255 if inside else 0)
    write_png(os.path.join(folder, "matte.png"), width, height, matte)
