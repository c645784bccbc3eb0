#!/usr/bin/env python3
"""Two builds' provers side by side, to see what a change to the prover did to its speed.

    bench/compare_builds.py BEFORE_BUILD AFTER_BUILD [ROUNDS [MODE [DIGITS...]]]

Each build folder holds a Release zintrova95-prover; ROUNDS the samples per prime and build
(default 5); MODE "plain" (the proof as the program asks for it) or "certificate" (with
--certificate: the elliptic-curve proof whatever the length); DIGITS the lengths (default 100 200
300 500). The primes are gp's randomprime after setrand(1995). Both run on the same cores (CORES,
default "0,1"), the builds taking turns and the first of each round changing, so that a machine
busy with other work slows both alike. Prints, per length, the median wall-clock and CPU seconds
(all threads of the prover) of each build and their ratios (below 1: the after build is faster).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from proof_runs import gp

if len(sys.argv) < 3:
    sys.exit(__doc__)
before, after = sys.argv[1], sys.argv[2]
rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
mode = sys.argv[4] if len(sys.argv) > 4 else "plain"
lengths = [int(d) for d in sys.argv[5:]] or [100, 200, 300, 500]
cores = {int(c) for c in os.environ.get("CORES", "0,1").split(",")}
for build in (before, after):
    if not os.access(os.path.join(build, "zintrova95-prover"), os.X_OK):
        sys.exit(f"no {build}/zintrova95-prover: build it first")

primes = gp("setrand(1995); " + " ".join(
    f"print(randomprime([10^{d - 1}, 10^{d}]));" for d in lengths))
folder = tempfile.mkdtemp(prefix="zintrova-builds-bench-")


def prove(build, n):
    """The wall-clock and CPU seconds of one proof of the prime n."""
    arguments = ["--certificate", os.path.join(folder, "c.gp")] if mode == "certificate" else []
    started = time.perf_counter()
    child = subprocess.Popen([os.path.join(build, "zintrova95-prover"), *arguments],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             preexec_fn=lambda: os.sched_setaffinity(0, cores))
    child.stdin.write(n.encode() + b"\n")
    child.stdin.close()
    answer = child.stdout.read()
    _, _, usage = os.wait4(child.pid, 0)
    child.returncode = 0  # reaped above
    if answer.splitlines()[-1:] != [b"prime"]:
        sys.exit(f"{build}'s prover said {answer!r} of a {len(n)}-digit prime")
    return time.perf_counter() - started, usage.ru_utime + usage.ru_stime


wall = {(n, b): [] for n in primes for b in (before, after)}
cpu = {(n, b): [] for n in primes for b in (before, after)}
for r in range(rounds):
    for n in primes:
        for build in (before, after) if r % 2 == 0 else (after, before):
            w, c = prove(build, n)
            wall[(n, build)].append(w)
            cpu[(n, build)].append(c)

print(f"{mode}, cores {sorted(cores)}, {rounds} rounds; medians")
print(f"{'digits':>6} {'wall before':>11} {'after':>8} {'ratio':>6} {'cpu before':>11} {'after':>8} "
      f"{'ratio':>6}")
for n in primes:
    wb, wa = (statistics.median(wall[(n, b)]) for b in (before, after))
    cb, ca = (statistics.median(cpu[(n, b)]) for b in (before, after))
    print(f"{len(n):>6} {wb:>10.3f}s {wa:>7.3f}s {wa / wb:>6.3f} {cb:>10.3f}s {ca:>7.3f}s "
          f"{ca / cb:>6.3f}")
