#!/usr/bin/env python3
"""Writes the BMP fuzzer's seed corpus: one tiny valid file per bit depth, with padded rows."""

import pathlib
import struct

SEEDS = pathlib.Path(__file__).resolve().parent / "bmp-seeds"


def bmp(width, height, bits, palette, rows):
    """rows: the file's rows (bottom row first), each as its unpadded bytes."""
    data = b"".join(row + bytes(-len(row) % 4) for row in rows)
    offset = 54 + 4 * len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835,
                       len(palette), 0)
    entries = b"".join(bytes((blue, green, red, 0)) for red, green, blue in palette)
    return header + info + entries + data


def main():
    two = [(0, 0, 0), (0x30, 0x20, 0x10)]
    sixteen = [(index * 16, 255 - index * 16, index) for index in range(16)]
    seeds = {
        "1bit-9x2.bmp": bmp(9, 2, 1, two, [b"\xaa\x80", b"\x55\x00"]),
        "4bit-3x2.bmp": bmp(3, 2, 4, sixteen, [b"\x01\x20", b"\xfe\xd0"]),
        "8bit-3x2.bmp": bmp(3, 2, 8, two + [(255, 255, 255)], [b"\x00\x01\x02", b"\x02\x01\x00"]),
        "24bit-3x2.bmp": bmp(3, 2, 24, [], [b"\x10\x20\x30" * 3, b"\xff\x00\x80" * 3]),
        "32bit-2x2.bmp": bmp(2, 2, 32, [], [b"\x10\x20\x30\x80" * 2, b"\x01\x02\x03\x04" * 2]),
    }
    SEEDS.mkdir(exist_ok=True)
    for name, content in seeds.items():
        (SEEDS / name).write_bytes(content)


if __name__ == "__main__":
    main()
