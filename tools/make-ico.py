#!/usr/bin/env python3
"""Packs PNG pictures into one Windows icon file (.ico) with PNG entries.

    make-ico.py OUTPUT.ico PICTURE.png...

Each picture must be square, 1 to 256 pixels wide; the entries are written
from the smallest to the largest.
"""
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_size(data, name):
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        raise SystemExit(f"{name}: not a PNG picture")
    width, height = struct.unpack(">II", data[16:24])
    if width != height or not 1 <= width <= 256:
        raise SystemExit(f"{name}: {width}x{height}, an icon picture is square and 1 to 256 pixels wide")
    return width


def main(argv):
    if len(argv) < 3:
        raise SystemExit("usage: make-ico.py OUTPUT.ico PICTURE.png...")
    pictures = []
    for name in argv[2:]:
        with open(name, "rb") as f:
            data = f.read()
        pictures.append((png_size(data, name), data))
    pictures.sort(key=lambda p: p[0])
    sizes = [size for size, _ in pictures]
    if len(set(sizes)) != len(sizes):
        raise SystemExit(f"two pictures of the same size among {sizes}")

    header = struct.pack("<HHH", 0, 1, len(pictures))
    offset = len(header) + 16 * len(pictures)
    entries, images = b"", b""
    for size, data in pictures:
        # A width or height of 256 is written as 0.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        images += data
        offset += len(data)
    with open(argv[1], "wb") as f:
        f.write(header + entries + images)


if __name__ == "__main__":
    main(sys.argv)
