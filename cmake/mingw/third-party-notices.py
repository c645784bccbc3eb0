#!/usr/bin/env python3
"""Writes the third-party notices of the Windows program from its own link maps.

    third-party-notices.py --map MAP [--map MAP...] --qt QT_PREFIX --gmp GMP_PREFIX
                           [--flint FLINT_PREFIX] --out FILE

The program and its prover are linked statically, so every library that gave them code travels
inside them, and so must that library's notice. Which libraries did is read from the linkers'
maps, never listed by hand: Qt (with the third-party code Qt bundles, as its own attribution
records tell, see record-qt-notices.py), GMP, FLINT and MPFR, and whatever came from Debian's
MinGW-w64 packages (the C and C++ runtimes, winpthreads), whose copyright files Debian keeps. Each component is named with its
version, copyright and licence, followed by the full licence texts.
"""
import argparse
import json
import os
import re
import subprocess

RULE = "=" * 78


def linked(map_paths):
    """The archives whose members the links took, with those members, and the plain objects."""
    members, objects = {}, set()
    for map_path in map_paths:
        with open(map_path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for archive, member in re.findall(r"(\S+\.a)\(([^()\s]+)\)", text):
            members.setdefault(os.path.realpath(archive), set()).add(member)
        for path in re.findall(r"^LOAD (\S+\.(?:o|obj))$", text, re.M):
            objects.add(os.path.realpath(path))
    return members, objects


def inside(path, prefix):
    return os.path.commonpath([path, prefix]) == prefix


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().rstrip() + "\n"


def first_copyright(debian_copyright):
    """The Copyright field of the first "Files: *" stanza of a machine-readable Debian record."""
    match = re.search(r"^Files: \*\n(?:.*\n)*?Copyright: (.*(?:\n .*)*)", read(debian_copyright),
                      re.M)
    return re.sub(r"\n\s+", "\n", match.group(1)).strip() if match else ""


def section(title, body):
    return f"{RULE}\n{title}\n{RULE}\n\n{body.rstrip()}\n\n"


class Notices:
    def __init__(self):
        self.components = []  # (line in the list, section or None)
        self.licences = {}  # title -> text, each given once however many components use it

    def add(self, line, body=None, title=None):
        self.components.append((line, section(title or line, body) if body else None))

    def licence(self, title, path):
        self.licences.setdefault(title, read(path))


def qt_version(prefix):
    for name in ("qtcore-config.h", "qconfig.h"):
        path = os.path.join(prefix, "include", "QtCore", name)
        if os.path.exists(path):
            match = re.search(r'QT_VERSION_STR\s+"([^"]+)"', read(path))
            if match:
                return match.group(1)
    raise SystemExit(f"no Qt version in {prefix}/include/QtCore")


def add_qt(notices, prefix, members):
    kept = os.path.join(prefix, "notices", "qt")
    version = qt_version(prefix)
    debian = read(os.path.join(kept, "debian-version")).strip()
    modules = sorted({os.path.basename(a)[len("libQt6"):-2] for a in members
                      if os.path.basename(a).startswith("libQt6")
                      and not os.path.basename(a).startswith("libQt6Bundled")})
    plugins = sorted(os.path.basename(a)[3:-2] for a in members if "/plugins/" in a)
    notices.add(
        f"Qt {version} ({', '.join(modules)}; plugins {', '.join(plugins)}): LGPL-3.0-only; "
        f"Debian source package qt6-base {debian}",
        f"Copyright: {first_copyright(os.path.join(kept, 'debian-copyright'))}\n"
        "and other contributors.\n\n"
        "Qt is used under the GNU Lesser General Public License version 3, whose text follows\n"
        "at the end, with the GNU General Public License version 3 it builds on.\n",
        f"Qt {version}")
    notices.licence("GNU Lesser General Public License version 3 (LGPL-3.0)",
                    os.path.join(kept, "LICENSES", "LGPL-3.0-only.txt"))
    notices.licence("GNU General Public License version 3 (GPL-3.0)",
                    os.path.join(kept, "LICENSES", "GPL-3.0-only.txt"))

    # The third-party code that the members taken from Qt's libraries were compiled from.
    used = set()
    with open(os.path.join(kept, "members.tsv"), encoding="utf-8") as f:
        for line in f:
            archive, member, entries = line.rstrip("\n").split("\t")
            if member in members.get(os.path.realpath(os.path.join(prefix, archive)), ()):
                used.update(entries.split())
    for key in sorted(used):
        folder, index = key.rsplit("#", 1)
        where = os.path.join(kept, "attributions", folder)
        with open(os.path.join(where, "qt_attribution.json"), encoding="utf-8") as f:
            listed = json.load(f, strict=False)
        entry = (listed if isinstance(listed, list) else [listed])[int(index)]
        name = entry.get("Name", entry.get("Id", folder))
        version_text = f" {entry['Version']}" if entry.get("Version") else ""
        licence = entry.get("LicenseId") or entry.get("License", "")
        body = f"Copyright: {entry.get('Copyright', '').strip()}\nLicence: {entry.get('License')}\n"
        files = entry.get("LicenseFiles") or [entry.get("LicenseFile")]
        texts = [os.path.join(where, n) for n in filter(None, files)]
        texts = [t for t in texts if os.path.isfile(t)]
        if not texts:
            for spdx in re.split(r"\s+(?:AND|OR)\s+", licence):
                candidate = os.path.join(kept, "LICENSES", spdx.strip("() ") + ".txt")
                if os.path.isfile(candidate):
                    texts.append(candidate)
        for text in texts:
            body += f"\n{read(text)}"
        notices.add(f"  {name}{version_text} (in Qt): {licence}", body, f"{name}{version_text}")


def add_gmp(notices, prefix):
    header = read(os.path.join(prefix, "include", "gmp.h"))
    version = ".".join(re.search(rf"#define {n}\s+(\d+)", header).group(1)
                       for n in ("__GNU_MP_VERSION", "__GNU_MP_VERSION_MINOR",
                                 "__GNU_MP_VERSION_PATCHLEVEL"))
    kept = os.path.join(prefix, "notices", "gmp")
    debian = read(os.path.join(kept, "debian-version")).strip()
    notices.add(
        f"GMP {version}: LGPL-3.0-or-later or GPL-2.0-or-later; Debian source package gmp {debian}",
        f"Copyright: {first_copyright(os.path.join(kept, 'copyright'))}\n\n"
        "GMP is used under the GNU Lesser General Public License version 3 or later, whose text\n"
        "follows at the end, with the GNU General Public License version 3 it builds on.\n",
        f"GMP {version}")
    notices.licence("GNU Lesser General Public License version 3 (LGPL-3.0)",
                    os.path.join(kept, "COPYING.LESSERv3"))
    notices.licence("GNU General Public License version 3 (GPL-3.0)",
                    os.path.join(kept, "COPYINGv3"))


def add_flint(notices, prefix, archives):
    """FLINT and MPFR, built together for the prover; each named only if the prover took code."""
    names = {os.path.basename(a) for a in archives}
    if "libflint.a" in names:
        header = read(os.path.join(prefix, "include", "flint", "flint.h"))
        version = ".".join(re.search(rf"#define {n}\s+(\d+)", header).group(1)
                           for n in ("__FLINT_VERSION", "__FLINT_VERSION_MINOR",
                                     "__FLINT_VERSION_PATCHLEVEL"))
        kept = os.path.join(prefix, "notices", "flint")
        debian = read(os.path.join(kept, "debian-version")).strip()
        # Its FFT is under the BSD licence; Debian's record gives every file's licence and text.
        notices.add(
            f"FLINT {version} (in zintrova95-prover.exe): LGPL-2.1-or-later, with parts under "
            f"BSD-2-Clause; Debian source package flint {debian}",
            "FLINT is used under the GNU Lesser General Public License version 2.1 or later,\n"
            "whose text follows at the end. Its copyright holders and the licences of its\n"
            "parts, as Debian records them:\n\n" + read(os.path.join(kept, "copyright")),
            f"FLINT {version}")
        notices.licence("GNU Lesser General Public License version 2.1 (LGPL-2.1)",
                        os.path.join(kept, "LICENSE"))
    if "libmpfr.a" in names:
        version = re.search(r'#define MPFR_VERSION_STRING\s+"([^"]+)"',
                            read(os.path.join(prefix, "include", "mpfr.h"))).group(1)
        kept = os.path.join(prefix, "notices", "mpfr")
        debian = read(os.path.join(kept, "debian-version")).strip()
        notices.add(
            f"MPFR {version} (in zintrova95-prover.exe): LGPL-3.0-or-later; "
            f"Debian source package mpfr4 {debian}",
            f"Copyright: {first_copyright(os.path.join(kept, 'copyright'))}\n\n"
            "MPFR is used under the GNU Lesser General Public License version 3 or later, whose\n"
            "text follows at the end, with the GNU General Public License version 3 it builds on.\n",
            f"MPFR {version}")
        notices.licence("GNU Lesser General Public License version 3 (LGPL-3.0)",
                        os.path.join(kept, "COPYING.LESSER"))
        notices.licence("GNU General Public License version 3 (GPL-3.0)",
                        os.path.join(kept, "COPYING"))


def owner(path):
    result = subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True)
    if result.returncode != 0:
        return None
    return result.stdout.splitlines()[0].split(":")[0]


def add_debian_packages(notices, paths):
    packages = {}
    for path in paths:
        package = owner(path)
        if package:
            packages.setdefault(package, []).append(os.path.basename(path))
    for package, files in sorted(packages.items()):
        version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                                 capture_output=True, text=True, check=True).stdout
        record = os.path.join("/usr/share/doc", package, "copyright")
        body = read(record)
        notices.add(f"{package} {version} ({', '.join(sorted(files))}): see its copyright record",
                    f"From Debian's package {package} {version}:\n\n{body}",
                    f"{package} {version}")
        for common in sorted(set(re.findall(r"/usr/share/common-licenses/([\w.+-]+[\w+])", body))):
            path = os.path.join("/usr/share/common-licenses", common)
            if os.path.isfile(path) and not os.path.islink(path):
                notices.licence(f"{common} (/usr/share/common-licenses/{common})", path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--map", required=True, action="append")
    parser.add_argument("--qt", required=True)
    parser.add_argument("--gmp", required=True)
    parser.add_argument("--flint")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    qt, gmp = os.path.realpath(args.qt), os.path.realpath(args.gmp)
    flint = os.path.realpath(args.flint) if args.flint else None
    kept = [(qt, "qt"), (gmp, "gmp")] + ([(flint, "flint")] if flint else [])
    for prefix, library in kept:
        if not os.path.isdir(os.path.join(prefix, "notices", library)):
            raise SystemExit(
                f"{prefix} keeps no notices/{library}: a library built by hand needs the notices "
                f"folder that cmake/mingw/build-{library}.sh keeps beside its own build")
    members, objects = linked(args.map)
    notices = Notices()
    from_qt = {a: m for a, m in members.items() if inside(a, qt)}
    if from_qt:
        add_qt(notices, qt, from_qt)
    if any(inside(a, gmp) for a in members):
        add_gmp(notices, gmp)
    if flint:
        add_flint(notices, flint, [a for a in members if inside(a, flint)])
    ours = [qt, gmp] + ([flint] if flint else [])
    elsewhere = [a for a in members if not any(inside(a, p) for p in ours)]
    add_debian_packages(notices, elsewhere + sorted(objects))

    out = ["Third-party notices for Zintrova '95 for Windows\n\n"
           "zintrova95.exe and its prover, zintrova95-prover.exe, are linked statically: the\n"
           "code of the components below is inside them.\n"
           "Each is named with its version and licence, then given with its copyright and\n"
           "notice; the full licence texts follow at the end. The program's own licence is in\n"
           "LICENSE.txt. The exact sources, and how to rebuild the program against a modified\n"
           "copy of any of these libraries, are described in docs/relinking.md in the\n"
           "program's sources.\n\nComponents:\n"]
    out += [f"  {line}\n" for line, _ in notices.components]
    out.append("\n")
    out += [body for _, body in notices.components if body]
    out += [section(title, text) for title, text in notices.licences.items()]
    text = "".join(out).replace("\r\n", "\n").replace("\n", "\r\n")
    with open(args.out + ".new", "w", encoding="utf-8", newline="") as f:
        f.write(text)
    os.replace(args.out + ".new", args.out)


if __name__ == "__main__":
    main()
