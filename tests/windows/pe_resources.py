#!/usr/bin/env python3
"""Prints the resources of a Windows program that tools/test-windows.sh checks, one a line:

    icon 16            each image of the first icon group, by its size in pixels
    version KEY VALUE  each string of the version resource
    manifest           the application manifest, on the lines after it

    pe_resources.py PROGRAM.exe
"""
import struct
import sys

RT_ICON_GROUP = 14
RT_VERSION = 16
RT_MANIFEST = 24


def sections(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional_size
    for index in range(count):
        entry = table + index * 40
        name = data[entry:entry + 8].rstrip(b"\0")
        virtual_address, raw_size, raw_offset = struct.unpack_from("<III", data, entry + 12)
        yield name, virtual_address, raw_size, raw_offset


def resources(data):
    """{type: [bytes of each resource of that type]} from the .rsrc section."""
    for name, virtual_address, raw_size, raw_offset in sections(data):
        if name == b".rsrc":
            break
    else:
        sys.exit("no .rsrc section")
    section = data[raw_offset:raw_offset + raw_size]

    def entries(offset):
        named, numbered = struct.unpack_from("<HH", section, offset + 12)
        for index in range(named + numbered):
            ident, target = struct.unpack_from("<II", section, offset + 16 + index * 8)
            yield ident, target

    def leaves(target):
        if target & 0x80000000:
            for _, below in entries(target & 0x7FFFFFFF):
                yield from leaves(below)
        else:
            address, size = struct.unpack_from("<II", section, target)
            start = address - virtual_address
            yield section[start:start + size]

    found = {}
    for kind, target in entries(0):
        found[kind] = list(leaves(target))
    return found


def icon_sizes(group):
    count = struct.unpack_from("<H", group, 4)[0]
    # Each entry: width and height (0 for 256), colours, reserved, planes, bits, size, id.
    return [group[6 + index * 14] or 256 for index in range(count)]


def version_strings(block):
    """Key, value pairs of the StringFileInfo tables of a VS_VERSIONINFO block."""
    def walk(offset, end):
        while offset < end:
            length, value_length, is_text = struct.unpack_from("<HHH", block, offset)
            if length == 0:
                return
            key_end = block.index(b"\0\0", offset + 6)
            key_end += (key_end - offset) % 2
            key = block[offset + 6:key_end].decode("utf-16-le")
            value_start = (key_end + 2 + 3) & ~3
            if is_text and value_length:
                text = block[value_start:value_start + value_length * 2]
                yield key, text.decode("utf-16-le").rstrip("\0")
            else:
                children = (value_start + value_length + 3) & ~3
                yield from walk(children, offset + length)
            offset = (offset + length + 3) & ~3

    yield from walk(0, len(block))


def main():
    with open(sys.argv[1], "rb") as program:
        data = program.read()
    found = resources(data)
    for group in found.get(RT_ICON_GROUP, [])[:1]:
        for size in icon_sizes(group):
            print("icon", size)
    for block in found.get(RT_VERSION, []):
        for key, value in version_strings(block):
            print("version", key, value)
    for manifest in found.get(RT_MANIFEST, []):
        print("manifest")
        print(manifest.decode("utf-8"))


main()
