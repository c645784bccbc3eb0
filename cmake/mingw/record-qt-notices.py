#!/usr/bin/env python3
"""Keeps, beside a Qt just built, what the notices of a program linked against it are made of.

    record-qt-notices.py SOURCE_DIR BUILD_DIR PREFIX

Into PREFIX/notices/qt it writes Qt's licence texts, Debian's copyright record of the source
package, every third-party attribution (qt_attribution.json) with the licence files it names, and
members.tsv: for each member of each installed static library, the attributions (FOLDER#INDEX,
the entry's place in its folder's qt_attribution.json) that cover a file it was compiled from,
headers and included sources alike, as the build's own dependency records tell. A program's link map then says which attributions it carries.
"""
import json
import os
import shutil
import subprocess
import sys


def ninja(build, *args):
    return subprocess.run(["ninja", "-C", build, "-t", *args], check=True,
                          capture_output=True, text=True).stdout


def attributions(src):
    found = {}
    for root, dirs, files in os.walk(src):
        rel = os.path.relpath(root, src)
        if rel.split(os.sep)[0] in ("tests", "examples", "debian"):
            dirs[:] = []
            continue
        if "qt_attribution.json" in files:
            found[rel] = os.path.join(root, "qt_attribution.json")
    return found


def copy_attribution(rel, path, dest):
    folder = os.path.join(dest, "attributions", rel)
    os.makedirs(folder, exist_ok=True)
    shutil.copy(path, folder)
    with open(path, encoding="utf-8") as f:
        entries = json.load(f, strict=False)
    for entry in entries if isinstance(entries, list) else [entries]:
        names = entry.get("LicenseFiles") or [entry.get("LicenseFile")]
        for name in filter(None, names):
            source = os.path.join(os.path.dirname(path), name)
            if os.path.isfile(source):
                target = os.path.join(folder, name)
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copy(source, target)


def archives(build):
    for line in ninja(build, "targets", "all").splitlines():
        target, _, rule = line.partition(": ")
        if target.endswith(".a") and "STATIC_LIBRARY_LINKER" in rule:
            yield target


def objects(build, archive):
    lines = ninja(build, "query", archive).splitlines()
    inside = False
    for line in lines:
        if line.startswith("  input:"):
            inside = True
        elif line.startswith("  outputs:"):
            inside = False
        elif inside and line.startswith("    ") and line.strip().endswith((".obj", ".o")):
            yield line.strip()


def main():
    src, build, prefix = (os.path.realpath(p) for p in sys.argv[1:4])
    dest = os.path.join(prefix, "notices", "qt")
    shutil.rmtree(dest, ignore_errors=True)
    os.makedirs(dest)
    shutil.copytree(os.path.join(src, "LICENSES"), os.path.join(dest, "LICENSES"))
    shutil.copy(os.path.join(src, "debian", "copyright"), os.path.join(dest, "debian-copyright"))
    found = attributions(src)
    for rel, path in found.items():
        copy_attribution(rel, path, dest)

    # An attribution covers the files it names ("Files", or "Path"), else its whole folder; in
    # Qt's own folders, where the headers are Qt's, only a source compiled or included counts.
    entries = {}
    for rel, path in found.items():
        with open(path, encoding="utf-8") as f:
            listed = json.load(f, strict=False)
        for index, entry in enumerate(listed if isinstance(listed, list) else [listed]):
            names = entry.get("Files") or entry.get("Path") or ""
            names = names.split() if isinstance(names, str) else names
            entries.setdefault(rel, []).append(
                (f"{rel}#{index}", [f"{rel}/{n}".rstrip("/") for n in names],
                 "3rdparty" in rel.split("/")))

    def covers(entry, rel):
        _, names, third_party = entry
        if names:
            return any(rel == n or rel.startswith(n + "/") for n in names)
        return third_party or not rel.endswith(".h")

    def owners(dep):
        rel = os.path.relpath(os.path.realpath(os.path.join(build, dep)), src)
        if rel.startswith(".."):
            return set()
        parts = rel.split(os.sep)
        rel = "/".join(parts)
        return {e[0] for i in range(1, len(parts)) for e in entries.get("/".join(parts[:i]), [])
                if covers(e, rel)}

    rows = []
    for archive in archives(build):
        objs = list(objects(build, archive))
        current = None
        for line in ninja(build, "deps", *objs).splitlines() if objs else []:
            if not line.startswith(" ") and ": #deps" in line:
                current = line.split(": #deps")[0]
                rows.append([archive, os.path.basename(current), set()])
            elif line.strip() and current:
                rows[-1][2] |= owners(line.strip())
    with open(os.path.join(dest, "members.tsv"), "w", encoding="utf-8") as out:
        for archive, member, dirs in rows:
            out.write(f"{archive}\t{member}\t{' '.join(sorted(dirs))}\n")
    print(f"recorded {len(found)} attributions and {len(rows)} library members in {dest}")


if __name__ == "__main__":
    main()
