#!/usr/bin/env python3
"""Prints what a Windows shortcut (.lnk) holds, one "field: value" a line: the target's path,
the working folder, the arguments and the icon's place. Reads the Shell Link format itself, so
the installer's shortcuts can be checked without Windows.

    read_shortcut.py FILE.lnk
"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, IS_UNICODE = 0x1, 0x2, 0x80
# The optional strings, in the order they follow the link info.
STRINGS = ((0x4, "name"), (0x8, "relative path"), (0x10, "working folder"),
           (0x20, "arguments"), (0x40, "icon"))


def c_string(data, at, unicode):
    if unicode:
        end = at
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[at:end].decode("utf-16-le")
    return data[at:data.index(b"\0", at)].decode("cp1252")


def read(data):
    if data[:4] != b"L\0\0\0":
        raise ValueError("not a shortcut")
    flags = struct.unpack_from("<I", data, 20)[0]
    fields, at = {}, 76
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    if flags & HAS_LINK_INFO:
        size, header, info_flags, _, base = struct.unpack_from("<5I", data, at)
        if info_flags & 1:  # a path on a local volume
            if header >= 0x24:
                fields["target"] = c_string(data, at + struct.unpack_from("<I", data, at + 28)[0],
                                            True)
            else:
                fields["target"] = c_string(data, at + base, False)
        at += size
    wide = 2 if flags & IS_UNICODE else 1
    for bit, name in STRINGS:
        if flags & bit:
            count = struct.unpack_from("<H", data, at)[0]
            text = data[at + 2:at + 2 + count * wide]
            # Some writers count the closing NUL, others do not.
            fields[name] = text.decode("utf-16-le" if wide == 2 else "cp1252").rstrip("\0")
            at += 2 + count * wide
    return fields


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as f:
        for field, value in read(f.read()).items():
            print(f"{field}: {value}")
