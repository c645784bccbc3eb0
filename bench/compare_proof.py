#!/usr/bin/env python3
"""Our primality proof side by side with PARI/GP's isprime, on random primes of a few lengths.

    bench/compare_proof.py [BUILD_DIR [ROUNDS [DIGITS...]]]

BUILD_DIR holds a Release build with zintrova95-prover (default build); ROUNDS the number of
samples per prime and side (default 3); DIGITS the lengths (default 100 200 300 500). Our side is
the whole prover process, as the program starts it, timed from outside; gp's side is isprime
alone, timed inside gp, with one thread and a stack large enough for its proof. The sides take
turns, ours then gp's for every prime in a round, so that a machine busy with other work slows
both alike. Prints, per length: the median times, their ratio (below 1: we are faster) and the
prover's peak memory.
"""
import os
import statistics
import sys

from proof_runs import gp, prove

build = sys.argv[1] if len(sys.argv) > 1 else "build"
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
lengths = [int(d) for d in sys.argv[3:]] or [100, 200, 300, 500]
prover = os.path.join(build, "zintrova95-prover")
if not os.access(prover, os.X_OK):
    sys.exit(f"no {prover}: build zintrova95-prover first")

primes = gp("setrand(1995); " + " ".join(
    f"print(randomprime([10^{d - 1}, 10^{d}]));" for d in lengths))


peak_kib = {}


def ours(n):
    elapsed, peak = prove(prover, n)
    peak_kib[n] = max(peak_kib.get(n, 0), peak)
    return elapsed


def theirs(n):
    out = gp(f"n = {n}; t = getwalltime(); r = isprime(n); print(r); print(getwalltime() - t)")
    if out[0] != "1":
        sys.exit(f"gp said {out[0]} of a {len(n)}-digit prime")
    return int(out[1]) / 1000


times = {n: ([], []) for n in primes}
for _ in range(rounds):
    for n in primes:
        times[n][0].append(ours(n))
        times[n][1].append(theirs(n))

print(f"{'digits':>6} {'ours':>9} {'gp':>9} {'ratio':>6} {'peak':>8}")
for n in primes:
    o, g = (statistics.median(t) for t in times[n])
    print(f"{len(n):>6} {o:>8.3f}s {g:>8.3f}s {o / g:>6.2f} {peak_kib[n] / 1024:>5.0f} MiB")
