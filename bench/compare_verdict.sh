#!/usr/bin/env bash
# Our verdict side by side with PARI/GP's ispseudoprime, which is the same Baillie-PSW test.
#   bench/compare_verdict.sh [BUILD_DIR [ROUNDS]]
# BUILD_DIR holds a Release build with the benchmarks (default build); ROUNDS is the number of
# timed samples per number and side (default 5). Both sides time themselves in process, in
# elapsed time (our verdict may use two threads; gp is given one), each sample repeating the verdict until it has run for at least 50 ms. The
# two sides take turns, one sample of every number per round, so that a machine busy with other
# work slows both alike; the medians over the rounds are compared. gp writes the digits, so both
# judge the same numbers. Prints, per number: our time, gp's time and the ratio (below 1: we are
# faster).
set -euo pipefail

build=${1:-build}
rounds=${2:-5}
bench="$build/bench/verdict_bench"
cases=("2^64-59" "2^2203-1" "2^4423-1" "10^3999+4771" "2^44497-1")

[ -x "$bench" ] || { echo "no $bench: build the benchmarks first" >&2; exit 2; }
command -v gp >/dev/null || { echo "gp is not installed (Debian package pari-gp)" >&2; exit 2; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/compare-verdict.XXXXXX")
trap 'rm -rf "$dir"' EXIT

gp_run() { gp -q -f --default parisize=200000000 --default nbthreads=1 "$@" 2>/dev/null; }

for c in "${cases[@]}"; do
    printf '%s\t%s\n' "$c" "$(echo "print($c)" | gp_run)"
done >"$dir/cases.tsv"

# gp's side, timed like verdict_bench --median: repeats doubled until a sample takes 50 ms.
{
    for c in "${cases[@]}"; do
        cat <<EOF
{
  my(n = $c, r = 1, t, s);
  ispseudoprime(n);
  while (1, t = getwalltime(); for (i = 1, r, ispseudoprime(n)); t = getwalltime() - t; if (t >= 50, break); r *= 2);
  t = getwalltime(); for (i = 1, r, ispseudoprime(n)); s = (getwalltime() - t) / (1000. * r);
  printf("%s\t%.12f\n", "$c", s);
}
EOF
    done
} >"$dir/gp.gp"

for ((round = 1; round <= rounds; ++round)); do
    "$bench" --median 1 <"$dir/cases.tsv" >>"$dir/ours.tsv"
    gp_run "$dir/gp.gp" >>"$dir/gp.tsv"
done
for side in ours gp; do
    [ "$(wc -l <"$dir/$side.tsv")" -eq $((rounds * ${#cases[@]})) ] ||
        { echo "$side gave no time for some numbers" >&2; exit 1; }
done

# name, digits, our median, gp's median
median_by_name() { sort -t$'\t' -k1,1 -k2,2g "$1" | awk -F'\t' -v rounds="$rounds" '
    { count[$1]++ }
    count[$1] == int((rounds + 1) / 2) { median[$1] = $2 }
    END { for (name in median) print name "\t" median[name] }' | sort; }
median_by_name "$dir/ours.tsv" >"$dir/ours.median"
median_by_name "$dir/gp.tsv" >"$dir/gp.median"

printf '%-14s %8s %14s %14s %7s\n' number digits ours gp ratio
for c in "${cases[@]}"; do
    digits=$(awk -F'\t' -v c="$c" '$1 == c { print length($2) }' "$dir/cases.tsv")
    ours=$(awk -F'\t' -v c="$c" '$1 == c { print $2 }' "$dir/ours.median")
    gp=$(awk -F'\t' -v c="$c" '$1 == c { print $2 }' "$dir/gp.median")
    awk -v c="$c" -v d="$digits" -v o="$ours" -v g="$gp" '
    function shown(s) {
        if (s < 1e-3) return sprintf("%.3f us", s * 1e6)
        if (s < 1) return sprintf("%.3f ms", s * 1e3)
        return sprintf("%.3f s", s)
    }
    BEGIN { printf "%-14s %8d %14s %14s %7.2f\n", c, d, shown(o), shown(g), o / g }'
done
