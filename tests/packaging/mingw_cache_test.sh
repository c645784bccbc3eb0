#!/usr/bin/env bash
# Two builds of the GMP cache at once, as two terminals running ./dev.sh would start them, the
# first killed in the middle of its build: the second waits its turn, then builds, and leaves one
# whole cache that later runs find; nothing half-built is ever taken for finished.
#   mingw_cache_test.sh BUILD_GMP_SCRIPT WORK_DIR
set -euo pipefail
script=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cache=$work/cache
fail=0
problem() {
    echo "$*"
    fail=1
}
wait_for() { # SECONDS WHAT COMMAND...
    local bound=$1 what=$2
    shift 2
    for ((i = 0; i < bound * 10; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    echo "timed out after $bound s waiting for $what"
    exit 1
}

setsid "$script" "$cache" >"$work/first.log" 2>&1 &
first=$!
wait_for 300 "the first build to configure GMP" grep -qs "checking build system" "$work/first.log"
"$script" "$cache" >"$work/second.log" 2>&1 &
second=$!
wait_for 60 "the second build to wait for the first" grep -qs "waiting for another build" \
    "$work/second.log"
kill -9 -- "-$first"
wait "$first" || true
status=0
wait "$second" || status=$?
[ "$status" -eq 0 ] || problem "the second build failed ($status): $(tail -n 20 "$work/second.log")"

prefix=$(tail -n 1 "$work/second.log")
trees=$(cd "$cache/gmp-mingw" && find . -mindepth 1 -maxdepth 1 -type d | sort)
[ "$trees" = "./$(basename "$prefix")" ] || problem "the cache holds $trees, expected one tree"
[ -f "$prefix/.complete" ] && [ -f "$prefix/lib/libgmp.a" ] && [ -f "$prefix/include/gmpxx.h" ] ||
    problem "the cached tree is not whole: $(ls -A "$prefix")"
[ -z "$(find "$cache" -name '*.partial*')" ] || problem "a half tree was left: $(find "$cache" -name '*.partial*')"
[ "$("$script" --cached "$cache")" = "$prefix" ] || problem "a later run does not find the cache"

# A tree without its completion mark, as a copy cut short would leave, is not trusted.
rm "$prefix/.complete"
if "$script" --cached "$cache" >/dev/null; then
    problem "a tree without its completion mark passes for a finished one"
fi
rm -rf "$work"
exit "$fail"
