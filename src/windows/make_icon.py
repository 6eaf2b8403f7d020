#!/usr/bin/env python3
"""Writes zerududw.exe's application icon, zerudud.ico, beside this script: a chip with pins on
two sides and a Z on it, drawn at 16 and 32 pixels as 32-bit images (Python's standard library
alone). The .ico is checked in; run this again only to change the drawing."""
import os
import struct

BODY = (0x3A, 0x2A, 0x1E, 0xFF)   # blue-grey, as B, G, R, A
EDGE = (0x6A, 0x55, 0x40, 0xFF)
PIN = (0xC8, 0xC8, 0xC8, 0xFF)
MARK = (0x30, 0xC0, 0xF8, 0xFF)   # amber
CLEAR = (0, 0, 0, 0)


def draw(size):
    """The picture as rows of pixels, top row first."""
    unit = size // 16
    pixels = [[CLEAR] * size for _ in range(size)]
    body_from, body_to = 3 * unit, 13 * unit
    for y in range(body_from, body_to):
        for x in range(body_from, body_to):
            edge = y in (body_from, body_to - 1) or x in (body_from, body_to - 1)
            pixels[y][x] = EDGE if edge else BODY
    # Three pins on the left and on the right.
    for pin in range(3):
        top = (4 + 3 * pin) * unit
        for y in range(top, top + 2 * unit):
            for x in list(range(unit, body_from)) + list(range(body_to, size - unit)):
                pixels[y][x] = PIN
    # The Z: a top bar, a diagonal and a bottom bar.
    left, right = 5 * unit, 11 * unit
    top, bottom = 5 * unit, 11 * unit
    stroke = max(1, unit)
    for x in range(left, right):
        for t in range(stroke):
            pixels[top + t][x] = MARK
            pixels[bottom - 1 - t][x] = MARK
    for y in range(top, bottom):
        x = right - 1 - (y - top) * (right - left) // (bottom - top)
        for t in range(stroke + 1):
            if left <= x - t < right:
                pixels[y][x - t] = MARK
    return pixels


def image(size):
    """One icon image: a BITMAPINFOHEADER of twice the height, the colour rows bottom up, and
    the AND mask (all zero: the alpha channel decides)."""
    pixels = draw(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b''.join(bytes(p) for row in reversed(pixels) for p in row)
    mask_row = ((size + 31) // 32) * 4
    return header + colour + bytes(mask_row * size)


def main():
    sizes = (16, 32)
    images = [image(size) for size in sizes]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b''.join(images)
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'zerudud.ico'), 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
