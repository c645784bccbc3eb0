"""What the proof benchmarks share: gp as the peer, and one timed run of the prover."""
import os
import subprocess
import sys
import time

# gp on one thread, with a stack large enough for its proof of the longest primes measured.
GP = ["gp", "-q", "-f", "--default", "parisize=64M", "--default", "parisizemax=2G",
      "--default", "nbthreads=1"]


def gp(script):
    """What gp prints for a script, split into words."""
    return subprocess.run(GP, input=script + "\nquit\n", capture_output=True, text=True,
                          check=True).stdout.split()


def prove(prover, n, arguments=(), preexec_fn=None):
    """Runs the prover on the prime n as the program does, timed from outside: the elapsed
    seconds and the process's peak memory in KiB. Ends the benchmark if the answer, the last
    line after any progress lines, is not "prime"."""
    started = time.perf_counter()
    child = subprocess.Popen([prover, *arguments], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             preexec_fn=preexec_fn)
    child.stdin.write(n.encode() + b"\n")
    child.stdin.close()
    answer = child.stdout.read()
    _, _, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - started
    child.returncode = 0  # reaped above
    if answer.splitlines()[-1:] != [b"prime"]:
        sys.exit(f"the prover said {answer!r} of a {len(n)}-digit prime")
    return elapsed, usage.ru_maxrss
