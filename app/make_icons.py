#!/usr/bin/env python3
"""Draws the program's icon (a framed landscape: sky, sun and hills) and writes it as the Windows
icon file Lorvandel.ico with two pictures: 32 x 32 (the program and its about page) and 16 x 16
(the notification area). Run it again after changing a colour or a shape."""
import struct
from pathlib import Path


def pixel(x, y, n):
    """The colour (r, g, b, a) at x, y of an n x n picture, y downwards."""
    s = n / 32.0
    if x < 1 * s or y < 1 * s or x >= n - 1 * s or y >= n - 1 * s:
        return (40, 40, 40, 255)          # frame
    if x < 3 * s or y < 3 * s or x >= n - 3 * s or y >= n - 3 * s:
        return (200, 170, 90, 255)        # mount
    cx, cy = 22 * s, 10 * s
    if (x - cx) ** 2 + (y - cy) ** 2 <= (4 * s) ** 2:
        return (250, 210, 40, 255)        # sun
    hill1 = 20 * s + 4 * s * ((x / n - 0.3) ** 2) * 10
    hill2 = 23 * s + 3 * s * ((x / n - 0.8) ** 2) * 10
    if y >= min(hill1, hill2):
        return (40, 150, 60, 255) if y >= hill2 else (70, 180, 80, 255)
    return (110, 170, 235, 255)           # sky


def icon_image(n):
    rows = []
    for y in range(n - 1, -1, -1):        # bottom-up
        row = b"".join(struct.pack("<BBBB", b, g, r, a)
                       for (r, g, b, a) in (pixel(x, y, n) for x in range(n)))
        rows.append(row)
    xor = b"".join(rows)
    mask_row = ((n + 31) // 32) * 4
    and_mask = bytes(mask_row * n)        # everything opaque
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, len(xor) + len(and_mask),
                         0, 0, 0, 0)
    return header + xor + and_mask


def write_icon(path, sizes):
    images = [icon_image(n) for n in sizes]
    head = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    entries = b""
    for n, image in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    path.write_bytes(head + entries + b"".join(images))


here = Path(__file__).resolve().parent
write_icon(here / "Lorvandel.ico", [32, 16])
