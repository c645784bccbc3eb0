#!/usr/bin/env python3
"""Our prover side by side with PARI/GP's isprime on the same cores, for a list of numbers.

    bench/compare_forms.py [--build DIR] [--cores 13,14] [--rounds N] [--certificate]
                           [--list NAME] [--shard I/K] [GP_EXPRESSION...]

Each number is a gp expression (nextprime(10^999), 2^1000 + 297, ...), or one of the lists
below by --list: "special" (nextprime and precprime of 10^k for k from 200 to 1,000 in steps of
10, 2^k plus or minus a little, k 2^m + 1 and k 2^m - 1), "random" (gp's randomprime of 300,
500, 800 and 1,000 digits after setrand(1995)), "typical" (three random primes of each length
from 200 to 1,000 digits in steps of 100) or "nonresidue" (primes that are 3 mod 8 and no
square mod any odd prime below a bound, at 300, 600 and 1,300 digits). Our side is the whole
prover process as the program starts it (with --certificate: the elliptic-curve proof whatever
the number, its certificate checked by gp's primecertisvalid out of the timing), timed from
outside; gp's is isprime alone with default(nbthreads, T), timed inside gp. Both run on the same
cores (taskset's list; T is their count), and the sides take turns, ours then gp's for every
number in a round, so that a machine busy with other work slows both alike. Prints for each
number: its digits, the median times, their ratio (below 1: we are faster) and the expression;
then the worst ratio, and each number's time against the median of the random primes (gp's
randomprime) of the nearest length among the numbers.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

from proof_runs import prove

NONRESIDUES = (
    "nonresidues(digits, b) = { my(m = Mod(3, 8), k, n);"
    " forprime(p = 3, b - 1, my(z = 2); while (kronecker(z, p) != -1, z++);"
    " m = chinese(m, Mod(z, p)));"
    " k = 10^(digits - 1) \\ m.mod; while (!ispseudoprime(n = lift(m) + k * m.mod), k++); n };"
)

LISTS = {
    "special": [f"{f}(10^{k})" for k in range(200, 1001, 10) for f in ("nextprime", "precprime")]
    + ["nextprime(2^1000)", "precprime(2^1000)", "nextprime(2^2000)", "precprime(2^2000)",
       "nextprime(2^3000)", "precprime(2^3000)", "nextprime(3^600)", "precprime(3^1800)",
       "my(k = 1); while (!ispseudoprime(k * 2^1000 + 1), k += 2); k * 2^1000 + 1",
       "my(k = 1); while (!ispseudoprime(k * 2^1000 - 1), k += 2); k * 2^1000 - 1",
       "my(k = 1); while (!ispseudoprime(k * 2^3000 + 1), k += 2); k * 2^3000 + 1",
       "my(k = 1); while (!ispseudoprime(k * 2^3000 - 1), k += 2); k * 2^3000 - 1"],
    "random": [f"setrand(1995); randomprime([10^{d - 1}, 10^{d}])" for d in (300, 500, 800, 1000)],
    # Three random primes of each length the special forms span, for their typical times.
    "typical": [f"setrand({seed}); randomprime([10^{d - 1}, 10^{d}])"
                for d in range(200, 1001, 100) for seed in (1995, 1, 2)],
    "nonresidue": [f"nonresidues({d}, {b})" for d, b in ((300, 600), (600, 1300), (1300, 3000))],
}

parser = argparse.ArgumentParser()
parser.add_argument("--build", default="build")
parser.add_argument("--cores", default="13,14")
parser.add_argument("--rounds", type=int, default=1)
parser.add_argument("--certificate", action="store_true")
parser.add_argument("--list", action="append", default=[], choices=sorted(LISTS))
parser.add_argument("--shard", default="1/1",
                    help="I/K: only every K-th number from the I-th, to share a list between "
                    "several sets of cores")
parser.add_argument("expressions", nargs="*")
options = parser.parse_args()
cores = {int(c) for c in options.cores.split(",")}
threads = len(cores)
prover = os.path.join(options.build, "zintrova95-prover")
if not os.access(prover, os.X_OK):
    sys.exit(f"no {prover}: build zintrova95-prover first")
expressions = [e for name in options.list for e in LISTS[name]] + options.expressions
if not expressions:
    expressions = LISTS["special"]
shard, shards = (int(x) for x in options.shard.split("/"))
expressions = expressions[shard - 1::shards]

GP = ["gp", "-q", "-f", "--default", "parisize=64M", "--default", "parisizemax=4G",
      "--default", f"nbthreads={threads}"]


def pinned():
    os.sched_setaffinity(0, cores)


def gp(script):
    """What gp prints for a script, split into words; ends the benchmark with gp's own words
    where it prints nothing."""
    run = subprocess.run(GP, input=script + "\nquit\n", capture_output=True, text=True,
                         check=True, preexec_fn=pinned)
    if not run.stdout.split():
        sys.exit(f"gp printed nothing: {run.stderr.strip()[-500:]}")
    return run.stdout.split()


numbers = gp(NONRESIDUES + "\n" + "\n".join(f"print({e});" for e in expressions))
folder = tempfile.mkdtemp(prefix="zintrova-forms-bench-")


def ours(n):
    arguments = []
    certificate = os.path.join(folder, "certificate.gp")
    if options.certificate:
        arguments = ["--certificate", certificate]
    elapsed, _ = prove(prover, n, arguments, pinned)
    if options.certificate and gp(f'print(primecertisvalid(read("{certificate}")))') != ["1"]:
        sys.exit(f"gp does not accept our certificate for the {len(n)}-digit {n[:20]}...")
    return elapsed


def theirs(n):
    out = gp(f"n = {n}; t = getwalltime(); r = isprime(n); print(r); print(getwalltime() - t)")
    if out[0] != "1":
        sys.exit(f"gp said {out[0]} of {n[:20]}...")
    return int(out[1]) / 1000


def ratio(o, g):
    """Ours over gp's; gp's clock counts whole milliseconds, so 0 is taken as half of one."""
    return o / max(g, 0.0005)


times = {i: ([], []) for i in range(len(numbers))}
for _ in range(options.rounds):
    for i, n in enumerate(numbers):
        times[i][0].append(ours(n))
        times[i][1].append(theirs(n))
        o, g = times[i][0][-1], times[i][1][-1]
        print(f"  {len(n):>5} digits: ours {o:.2f} s, gp {g:.2f} s  {expressions[i]}",
              file=sys.stderr, flush=True)

print(f"T = {threads} (cores {options.cores}), {options.rounds} round(s)")
print(f"{'digits':>6} {'ours':>9} {'gp':>9} {'ratio':>6}  number")
medians = []
for i, n in enumerate(numbers):
    o, g = (statistics.median(t) for t in times[i])
    medians.append((len(n), o, g, expressions[i]))
    print(f"{len(n):>6} {o:>8.3f}s {g:>8.3f}s {ratio(o, g):>6.2f}  {expressions[i]}")
worst = max(medians, key=lambda m: ratio(m[1], m[2]))
print(f"worst ratio to gp: {ratio(worst[1], worst[2]):.2f} ({worst[3]})")
randoms = [m for m in medians if "randomprime" in m[3]]
if randoms:
    print("against the median of the random primes of the nearest length:")
    for digits, o, _, expression in medians:
        length = min(randoms, key=lambda r: abs(r[0] - digits))[0]
        typical = statistics.median(r[1] for r in randoms if r[0] == length)
        print(f"{digits:>6} {o / typical:>6.2f} x the {length}-digit random  {expression}")
