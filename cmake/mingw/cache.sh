# shellcheck shell=bash
# Where a library built for MinGW lives in the cache, and how it gets there whole. Sourced by
# build-gmp.sh, build-qt.sh and build-flint.sh, which all start with cache_enter.
#
# A build's folder is named by its source version and a key made of everything else that shapes
# it (the building script with its configure switches, this file, the compiler's version, the
# files passed in KEY_FILES and the build script's own arguments), so a change to any of them
# builds anew instead of reusing a stale tree. It is built in a folder of its own, marked
# complete last, and renamed into place; builds of the same key take turns under a lock, so two
# at once leave one whole tree, and a tree without its mark is never trusted.

# The start every build script shares, given the script's own arguments:
#   [--cached] CACHE_DIR [ARGUMENT...]
# If the cache has the build, prints its prefix and exits; with --cached, exits 1 when it has
# not. Otherwise waits for its turn (cache_begin) and returns with $prefix and $partial set, and
# the ARGUMENTs (build-flint.sh's GMP prefix), which are part of the key, in $args.
#   cache_enter NAME VERSION KEY_FILE... -- SCRIPT_ARGUMENT...
cache_enter() {
    local name=$1 version=$2 key_files=() cached_only=false
    shift 2
    while (($#)) && [ "$1" != -- ]; do
        key_files+=("$1")
        shift
    done
    (($#)) && shift
    if [ "${1:-}" = --cached ]; then
        cached_only=true
        shift
    fi
    local cache=${1:?usage: $(basename "$0") [--cached] CACHE_DIR ...}
    shift
    args=("$@")
    cache_prefix "$cache" "$name" "$version" "$0" "${BASH_SOURCE[0]}" "${key_files[@]}" \
        <(printf '%s\n' "${args[@]}")
    if cache_complete; then
        echo "$prefix"
        exit 0
    fi
    $cached_only && exit 1
    cache_begin
}

# cache_prefix CACHE NAME VERSION KEY_FILES...  sets $prefix
cache_prefix() {
    local cache=$1 name=$2 version=$3
    shift 3
    local key
    key=$( (cat "$@" && x86_64-w64-mingw32-gcc-posix --version | head -n 1) | sha256sum | cut -c 1-12)
    prefix=$cache/$name/${version//:/_}-$key
}

cache_complete() {
    [ -f "$prefix/.complete" ]
}

# Waits for any other build of this key, then prints the prefix and exits if that build made
# it. Otherwise clears what stopped builds left and sets $partial to a new, empty folder to
# install into; the caller removes it on failure.
cache_begin() {
    mkdir -p "$(dirname "$prefix")"
    exec 9>"$prefix.lock"
    if ! flock -n 9; then
        echo "== waiting for another build of $(basename "$prefix")" >&2
        flock 9
    fi
    if cache_complete; then
        echo "$prefix"
        exit 0
    fi
    # Nobody else builds this key now, so whatever lies under its name is a stopped build's.
    rm -rf "$prefix" "$prefix".partial.*
    partial=$(mktemp -d "$prefix.partial.XXXXXX")
}

# Marks the tree in $partial complete and gives it its name; mv -T never moves it into an
# existing folder.
cache_finish() {
    printf 'built %s\n' "$(date -u +%FT%TZ)" >"$partial/.complete"
    mv -T "$partial" "$prefix"
    echo "$prefix"
}
