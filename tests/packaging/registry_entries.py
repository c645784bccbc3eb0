#!/usr/bin/env python3
"""Prints what registry exports (`reg export`, .reg files) hold, one entry a line, sorted: each
key by its path, and each value as its key's path, a tab and the value as written. So two
snapshots of a registry compare line by line with `comm`, a key made empty included.

    registry_entries.py FILE.reg...
"""
import sys


def logical_lines(text):
    """The file's lines, with a value written over several lines (ending in a backslash) as one."""
    held = ""
    for line in text.splitlines():
        if held:
            line = held + line.lstrip()
            held = ""
        if line.endswith("\\") and not line.startswith("["):
            held = line[:-1]
            continue
        yield line
    if held:
        yield held


def entries(text):
    key = None
    for line in logical_lines(text):
        if line.startswith("[") and line.endswith("]"):
            key = line[1:-1]
            yield key
        elif key is not None and line and not line.startswith(";"):
            yield f"{key}\t{line}"


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    # reg export writes UTF-16 with a byte-order mark; older exports are 8-bit.
    if data[:2] in (b"\xff\xfe", b"\xfe\xff"):
        return data.decode("utf-16")
    return data.decode("utf-8", errors="replace")


if __name__ == "__main__":
    found = set()
    for name in sys.argv[1:]:
        found.update(entries(read(name)))
    for entry in sorted(found):
        print(entry)
