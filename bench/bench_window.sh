#!/usr/bin/env bash
# Generation from the main window against the bare list writer, for the same bound:
#   bench/bench_window.sh [BUILD_DIR] [BOUND] [RUNS]
# Defaults: build, 1e8, 7. Runs window_generate_bench and prime_list_bench in turn, RUNS times
# each, taking turns at going first, in one fresh folder with no list in it before each run.
# Prints the median of each program's own generation time (click to done message for the window,
# open to commit for the writer) and of its whole-process wall-clock time, and the ratios
# window / writer. The window's target is a generation ratio of at most 1.2.
set -euo pipefail

build=${1:-build}
bound=${2:-1e8}
runs=${3:-7}
window_bench=$build/bench/window_generate_bench
writer_bench=$build/bench/prime_list_bench
for program in "$window_bench" "$writer_bench"; do
    [ -x "$program" ] || { echo "missing $program: build with ZINTROVA_BENCH and ZINTROVA_GUI on" >&2; exit 2; }
done

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

declare -a window_gen window_wall writer_gen writer_wall

# run NAME PROGRAM ARGS...: one timed run; appends to NAME_gen and NAME_wall.
run() {
    local name=$1 out start end
    shift
    rm -f "$folder"/*.txt
    start=$EPOCHREALTIME
    out=$("$@" 2>/dev/null) || { echo "$name failed: $out" >&2; exit 1; }
    end=$EPOCHREALTIME
    local -n gen=${name}_gen wall=${name}_wall
    # " seconds=", not the writer's "commit_seconds=".
    gen+=("$(sed -nE 's/(^|.* )seconds=([0-9.]+).*/\2/p' <<<"$out")")
    wall+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')")
    echo "  $name: $out wall=${wall[-1]}"
}

run_window() { run window "$window_bench" "$bound" "$folder"; }
run_writer() { run writer "$writer_bench" "$bound" "$folder/primes.txt"; }

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "bound $bound, $runs runs each, in $folder"
for ((i = 0; i < runs; i++)); do
    if ((i % 2 == 0)); then
        run_writer
        run_window
    else
        run_window
        run_writer
    fi
done

gw=$(median "${window_gen[@]}")
gb=$(median "${writer_gen[@]}")
ww=$(median "${window_wall[@]}")
wb=$(median "${writer_wall[@]}")
printf 'median generation  window %.3f s  writer %.3f s  ratio %s\n' "$gw" "$gb" "$(ratio "$gw" "$gb")"
printf 'median wall clock  window %.3f s  writer %.3f s  ratio %s\n' "$ww" "$wb" "$(ratio "$ww" "$wb")"
