#!/usr/bin/env python3
"""Our elliptic-curve proof side by side with PARI/GP's isprime, on random primes of a few lengths.

    bench/compare_ecpp.py [BUILD_DIR [ROUNDS [DIGITS...]]]

BUILD_DIR holds a Release build with zintrova95-prover (default build); ROUNDS the number of
samples per prime and side (default 1); DIGITS the lengths (default 600 1000 1500 2000). The
prime of each length is gp's randomprime after setrand(1995). Our side is the whole prover
process with --certificate (the elliptic-curve proof whatever the length, its certificate
checked by our own check and written), on two cores (CORES, default "0,1"), timed from outside;
gp's side is isprime alone, timed inside gp, with one thread and a stack large enough for its
proof. The sides take turns, ours then gp's for every prime in a round, so that a machine busy
with other work slows both alike. Each certificate is checked by gp's primecertisvalid too, out
of the timing. Prints, per length: the median times, their ratio (below 1: we are faster), the
prover's peak memory and gp's, and the certificate's levels.
"""
import os
import statistics
import subprocess
import sys
import tempfile

from proof_runs import GP, gp, prove

build = sys.argv[1] if len(sys.argv) > 1 else "build"
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 1
lengths = [int(d) for d in sys.argv[3:]] or [600, 1000, 1500, 2000]
cores = {int(c) for c in os.environ.get("CORES", "0,1").split(",")}
prover = os.path.join(build, "zintrova95-prover")
if not os.access(prover, os.X_OK):
    sys.exit(f"no {prover}: build zintrova95-prover first")

primes = [gp(f"setrand(1995); print(randomprime([10^{d - 1}, 10^{d}]))")[0] for d in lengths]
folder = tempfile.mkdtemp(prefix="zintrova-ecpp-bench-")
peak_kib = {}
gp_peak_kib = {}
levels = {}


def ours(n):
    certificate = os.path.join(folder, f"{len(n)}.gp")
    elapsed, peak = prove(prover, n, ["--certificate", certificate],
                          lambda: os.sched_setaffinity(0, cores))
    peak_kib[n] = max(peak_kib.get(n, 0), peak)
    check = gp(f'c = read("{certificate}"); print(primecertisvalid(c)); print(#c)')
    if check[0] != "1":
        sys.exit(f"gp does not accept our certificate for the {len(n)}-digit prime")
    levels[n] = int(check[1])
    return elapsed


def theirs(n):
    child = subprocess.Popen(GP, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True)
    child.stdin.write(f"n = {n}; t = getwalltime(); r = isprime(n); print(r); "
                      "print(getwalltime() - t)\nquit\n")
    child.stdin.close()
    out = child.stdout.read().split()
    _, _, usage = os.wait4(child.pid, 0)
    child.returncode = 0
    if out[0] != "1":
        sys.exit(f"gp said {out[0]} of a {len(n)}-digit prime")
    gp_peak_kib[n] = max(gp_peak_kib.get(n, 0), usage.ru_maxrss)
    return int(out[1]) / 1000


times = {n: ([], []) for n in primes}
for _ in range(rounds):
    for n in primes:
        times[n][0].append(ours(n))
        times[n][1].append(theirs(n))

print(f"{'digits':>6} {'ours':>9} {'gp':>9} {'ratio':>6} {'peak':>8} {'gp peak':>8} {'levels':>6}")
for n in primes:
    o, g = (statistics.median(t) for t in times[n])
    print(f"{len(n):>6} {o:>8.2f}s {g:>8.2f}s {o / g:>6.2f} {peak_kib[n] / 1024:>5.0f} MiB "
          f"{gp_peak_kib[n] / 1024:>5.0f} MiB {levels[n]:>6}")
