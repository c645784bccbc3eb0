#!/usr/bin/env bash
# Two builds into the library cache at once, as two terminals running ./dev.sh would start them,
# the first killed in the middle of its build: the second waits its turn, then builds, and leaves
# one whole tree that later runs find; nothing half-built is ever taken for finished.
#
# The builder here is a stand-in that goes through cache.sh exactly as build-gmp.sh,
# build-qt.sh and build-flint.sh do, but whose "build" is a few files, the first build's held
# until it is killed: what is under test is the cache's protocol, and the real libraries take
# minutes to build (dev.sh has just built them).
#   mingw_cache_test.sh CACHE_SH WORK_DIR
set -euo pipefail
cache_sh=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cache=$work/cache
builder=$work/build-stand-in.sh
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

# Installs half its tree, says so, and then, given STAND_IN_HOLD, waits on that FIFO, which
# nobody writes, until it is killed: the first build cannot finish before the test kills it.
cat >"$builder" <<STAND_IN
#!/usr/bin/env bash
set -euo pipefail
. "$cache_sh"
cache_enter stand-in 1.0 -- "\$@"
trap 'rm -rf "\$partial"' EXIT
mkdir -p "\$partial/lib" "\$partial/include"
echo half >"\$partial/lib/libstand-in.a"
echo "installing into \$partial" >&2
if [ -n "\${STAND_IN_HOLD:-}" ]; then read -r _ <"\$STAND_IN_HOLD"; fi
echo whole >"\$partial/include/stand-in.h"
cache_finish
STAND_IN
chmod +x "$builder"

mkfifo "$work/hold"
STAND_IN_HOLD=$work/hold setsid "$builder" "$cache" >"$work/first.log" 2>&1 &
first=$!
wait_for 60 "the first build to install" grep -qs "installing into" "$work/first.log"
"$builder" "$cache" >"$work/second.log" 2>&1 &
second=$!
wait_for 60 "the second build to wait for the first" grep -qs "waiting for another build" \
    "$work/second.log"
kill -9 -- "-$first"
wait "$first" || true
status=0
wait "$second" || status=$?
[ "$status" -eq 0 ] || problem "the second build failed ($status): $(tail -n 20 "$work/second.log")"

prefix=$(tail -n 1 "$work/second.log")
trees=$(cd "$cache/stand-in" && find . -mindepth 1 -maxdepth 1 -type d | sort)
[ "$trees" = "./$(basename "$prefix")" ] || problem "the cache holds $trees, expected one tree"
[ -f "$prefix/.complete" ] && [ -f "$prefix/lib/libstand-in.a" ] &&
    [ -f "$prefix/include/stand-in.h" ] || problem "the cached tree is not whole: $(ls -AR "$prefix")"
[ -z "$(find "$prefix" -mindepth 1 -maxdepth 1 -name '*.partial*')" ] ||
    problem "a build went inside the finished tree"
[ -z "$(find "$cache" -name '*.partial*')" ] || problem "a half tree was left: $(find "$cache" -name '*.partial*')"
[ "$("$builder" --cached "$cache")" = "$prefix" ] || problem "a later run does not find the cache"
# A third build of a finished key does nothing but name it, and never nests a tree inside it.
[ "$("$builder" "$cache" | tail -n 1)" = "$prefix" ] || problem "a third build did not find the cache"
[ -z "$(find "$cache" -name '*.partial*')" ] || problem "a third build left a half tree"

# A tree without its completion mark, as a copy cut short would leave, is not trusted.
rm "$prefix/.complete"
if "$builder" --cached "$cache" >/dev/null; then
    problem "a tree without its completion mark passes for a finished one"
fi
# The next build replaces it whole, rather than moving its own tree inside it.
[ "$("$builder" "$cache" | tail -n 1)" = "$prefix" ] || problem "the rebuild did not name the cache"
[ -f "$prefix/.complete" ] && [ -z "$(find "$cache" -name '*.partial*')" ] ||
    problem "the rebuild left: $(cd "$cache" && find . | sort)"
rm -rf "$work"
exit "$fail"
