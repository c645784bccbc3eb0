#!/usr/bin/env bash
# The prime list writer side by side with dd and primesieve, at the same durability: every
# program's output is flushed to disk before its time stops. The writer runs as the window runs
# it, disk check, clean-up and commit included.
#   bench/bench_prime_list.sh [BUILD_DIR [RUNS [FOLDER [STOPS]]]]
# BUILD_DIR holds a Release build with the benchmarks (default build), RUNS is the number of
# rounds (default 5), FOLDER is where the files go (default the temporary folder): put it on the
# disk you care about. STOPS (default 10) stops are then requested at random moments while the
# list below 1e10 (some 5 GB, so check the free space) is written, and once more at once with a
# 2 GB abandoned temporary file in the folder. Prints the medians, the ratios, the peak memory
# and the time from each stop request to the result.
set -euo pipefail

build=${1:-build}
runs=${2:-5}
parent=${3:-${TMPDIR:-/tmp}}
stops=${4:-10}
bench="$build/bench/prime_list_bench"
bound=1e9
lines=50847534
bytes=654502392

[ -x "$bench" ] || { echo "no $bench: build with -DZINTROVA_BENCH=ON first" >&2; exit 2; }
command -v primesieve >/dev/null || { echo "primesieve is not installed" >&2; exit 2; }
dir=$(mktemp -d "$parent/prime-list-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT

# Appends the wall-clock seconds of a command, start to exit, to the file named first; the
# command's own output goes to the file named second.
timed() {
    local times=$1 log=$2 TIMEFORMAT=%R
    shift 2
    { time "$@" >>"$log" 2>&1; } 2>>"$times"
}

# The bench program reports its peak memory itself (getrusage, as GNU time does).
ours() { timed "$dir/ours.times" "$dir/ours.log" "$bench" "$bound" "$dir/primes.txt"; }
dd_same_bytes() {
    timed "$dir/dd.times" /dev/null dd if=/dev/zero of="$dir/dd.bin" bs=1M count="$bytes" \
        iflag=count_bytes conv=fsync status=none
}
primesieve_print() {
    timed "$dir/primesieve.times" /dev/null sh -c 'primesieve "$1" --print > "$2" && sync "$2"' \
        sh "$bound" "$dir/primesieve.txt"
}

# The first round also checks the list; removing the files is left out of the times.
ours
[ "$(stat -c %s "$dir/primes.txt")" = "$bytes" ] || { echo "wrong size" >&2; exit 1; }
[ "$(wc -l < "$dir/primes.txt")" = "$lines" ] || { echo "wrong line count" >&2; exit 1; }
rm -f "$dir/primes.txt" "$dir/ours.times" "$dir/ours.log"
sync

for ((run = 1; run <= runs; run++)); do
    # The order turns each round, so that no program always follows the same neighbour.
    order=(ours dd_same_bytes primesieve_print)
    for ((k = 0; k < 3; k++)); do
        "${order[(k + run) % 3]}"
        rm -f "$dir/primes.txt" "$dir/dd.bin" "$dir/primesieve.txt"
        sync
    done
done

median() { sort -n "$1" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ours_s=$(median "$dir/ours.times")
dd_s=$(median "$dir/dd.times")
ps_s=$(median "$dir/primesieve.times")
peak_kib=$(sed -n 's/.*peak_rss_kib=\([0-9]*\).*/\1/p' "$dir/ours.log" | sort -n | tail -1)

# How fast a stop is honoured at random moments of a long list, spread over nine tenths of the
# time the whole list takes, measured first.
stop_bound=1e10
full=$("$bench" "$stop_bound" "$dir")
rm -f "$dir/primes.txt"
full_s=$(sed -nE 's/(^|.* )seconds=([0-9.]+).*/\2/p' <<<"$full")
full_ms=$(awk -v s="$full_s" 'BEGIN {printf "%d", s * 900}')
latencies=()
for ((k = 0; k < stops; k++)); do
    at=$((RANDOM * 32768 + RANDOM))
    at=$((at % full_ms))
    line=$("$bench" "$stop_bound" "$dir" --stop-after-ms "$at" || true)
    latency=$(sed -n 's/.*stop_latency_ms=\([0-9.]*\).*/\1/p' <<<"$line")
    latencies+=("${at}ms:${latency:-none}")
    rm -f "$dir/primes.txt"
done
# An abandoned temporary file of a killed run, as a run without nameless temporary files leaves.
fallocate -l 2G "$dir/.primes.txt.zintrova-Leftover" 2>/dev/null ||
    dd if=/dev/zero of="$dir/.primes.txt.zintrova-Leftover" bs=1M count=2048 status=none
sync
leftover=$("$bench" "$stop_bound" "$dir" --stop-after-ms 0 || true)
leftover_ms=$(sed -n 's/.*stop_latency_ms=\([0-9.]*\).*/\1/p' <<<"$leftover")
rm -f "$dir/primes.txt"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
peak_mib=$(awk -v k="$peak_kib" 'BEGIN {printf "%.1f", k / 1024}')
echo "bound $bound: $lines lines, $bytes bytes; medians of $runs runs, each flushed to disk"
printf '  prime list       %6.2f s\n' "$ours_s"
printf '  dd conv=fsync    %6.2f s\n' "$dd_s"
printf '  primesieve+sync  %6.2f s\n' "$ps_s"
printf '  ratio to dd          %s  (target <= 1.5)\n' "$(ratio "$ours_s" "$dd_s")"
printf '  ratio to primesieve  %s  (target <= 0.45)\n' "$(ratio "$ours_s" "$ps_s")"
printf '  peak memory      %6s MiB (target <= 16)\n' "$peak_mib"
echo "  the whole list below $stop_bound: $full_s s"
echo "  stops at $stop_bound (moment:latency ms, target <= 100 each): ${latencies[*]}"
echo "  stop at once beside a 2 GB leftover: ${leftover_ms:-none} ms"
