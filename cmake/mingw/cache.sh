# Where a library built for MinGW lives in the cache, and how it gets there whole. Sourced by
# build-gmp.sh and build-qt.sh.
#
# A build's folder is named by its source version and a key made of everything else that shapes
# it (the building script with its configure switches, the compiler's version, the files passed
# in KEY_FILES), so a change to any of them builds anew instead of reusing a stale tree. It is
# built in a folder of its own, marked complete last, and renamed into place; builds of the same
# key take turns under a lock, so two at once leave one whole tree, and a tree without its mark
# is never trusted.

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
