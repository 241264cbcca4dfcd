#!/usr/bin/env bash
# Installs the build into fresh prefixes and asks the desktop what it makes of a .quill file:
# the MIME type from the installed database and the program that opens it, from the
# application list the install made. Once into a prefix, once staged below DESTDIR; the
# program installed into the prefix also runs the sample.
# Usage: desktop-install-test.sh BUILD_DIR
set -uo pipefail
build="$1"
source="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# Without its own folder every path below would name the system's own (a full disk).
scratch="$(mktemp -d /tmp/quill-install-test.XXXXXX)" || { echo "no scratch folder could be made" >&2; exit 1; }
trap 'rm -rf "$scratch"' EXIT
failures=0
report() { echo "FAILED: $1"; failures=$((failures + 1)); }

# What gio reports for an installed prefix, with nothing of the user's or the system's data
# folders. gio offers only a program it can start; the prefix is not on the PATH, as it seldom
# is for a desktop.
ask_desktop() {
    local prefix="$1"
    shift
    mkdir -p "$scratch/home"
    printf 'not really\n' >"$scratch/sample.quill"
    env -i PATH="$PATH" HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/none" \
        XDG_DATA_DIRS="$prefix/share" XDG_CONFIG_HOME="$scratch/home/none" \
        XDG_CONFIG_DIRS=/nonexistent GIO_USE_VFS=local "$@"
}

# The entry starts the program where the install put it: the prefix, as the installed system
# sees it (without DESTDIR).
check_entry() {
    local name="$1" entry="$2/share/applications/quillmere.desktop" installed="$3"
    local exec
    exec="$(grep '^Exec=' "$entry")"
    [[ "$exec" == "Exec=$installed/bin/Quillmere %f" ]] ||
        report "$name: the entry does not start $installed/bin/Quillmere: $exec"
}

check_prefix() {
    local name="$1" prefix="$2" data="$2/share"
    for cache in mime/mime.cache applications/mimeinfo.cache; do
        [[ -f "$data/$cache" ]] || report "$name: no $cache in $data"
    done
    local type
    type="$(ask_desktop "$prefix" gio info -a standard::content-type "$scratch/sample.quill" 2>&1)"
    [[ "$type" == *"standard::content-type: application/x-quillmere"* ]] ||
        report "$name: a .quill file is not of the Quillmere type: $type"
}

# The desktop offers the installed program for the type: it can start it.
check_handler() {
    local name="$1" prefix="$2"
    local handler
    handler="$(ask_desktop "$prefix" gio mime application/x-quillmere 2>&1)"
    [[ "$handler" == *"Default application for"*"quillmere.desktop"* ]] ||
        report "$name: the desktop names no Quillmere for the type: $handler"
}

# The installed program runs the sample headless with what the prefix holds alone: its core
# library and modules come from the prefix, found from where the program lies, not from the
# build tree nor from a search path.
check_run() {
    local prefix="$1" run="$scratch/run"
    mkdir -p "$run/home" "$run/build/sample-output"
    cp -r "$source/examples" "$run/"
    local console status
    console="$(cd "$run" && env -i PATH=/usr/bin:/bin HOME="$run/home" LC_ALL=C \
        XDG_CONFIG_HOME="$run/home/.config" XDG_DATA_HOME="$run/home/.local/share" \
        XDG_RUNTIME_DIR="$run/home" QUILL_CONNECTIVITY_HOST=127.0.0.1 LD_DEBUG=libs \
        ${ASAN_OPTIONS+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
        "$prefix/bin/Quillmere" -f examples/sample.quill -r 2>&1)"
    status=$?
    ((status == 0)) || report "the installed program's run ended with $status: $console"
    [[ -s "$run/build/sample-output/lighthouses.csv" ]] ||
        report "the installed program's run wrote no lighthouses.csv"
    local core
    # The loader names the file it starts each library from.
    core="$(grep -o 'calling init: [^ ]*libquillmere-core.so' <<<"$console" | sort -u)"
    core="${core#calling init: }"
    [[ "$(realpath -m "$core")" == "$(realpath -m "$prefix/lib/quillmere/libquillmere-core.so")" ]] ||
        report "the installed program's core library is not the prefix's: ${core:-none}"
    rm -rf "$run"
}

if ! cmake --install "$build" --prefix "$scratch/prefix" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log"
    report "install into a prefix"
fi
check_prefix "prefix" "$scratch/prefix"
check_entry "prefix" "$scratch/prefix" "$scratch/prefix"
check_handler "prefix" "$scratch/prefix"
check_run "$scratch/prefix"

if ! DESTDIR="$scratch/stage" cmake --install "$build" --prefix /opt/quillmere \
    >"$scratch/stage.log" 2>&1; then
    cat "$scratch/stage.log"
    report "install below DESTDIR"
fi
check_prefix "DESTDIR" "$scratch/stage/opt/quillmere"
# Staged below DESTDIR the program is not yet where the entry names it: only its entry is read.
check_entry "DESTDIR" "$scratch/stage/opt/quillmere" /opt/quillmere

((failures == 0)) && echo "passed"
exit $((failures > 0))
