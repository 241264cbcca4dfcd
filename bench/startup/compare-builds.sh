#!/usr/bin/env bash
# Start-up of two Release builds, the sides taking turns run by run: the loading of the
# command-line half alone (quill_startup_empty), a headless run of a one-box document, and
# launch to the first document window under Xvfb; then the loader's relocation counts.
# Usage: bench/startup/compare-builds.sh BEFORE-BUILD AFTER-BUILD [runs]
set -euo pipefail
before="$1" after="$2" runs="${3:-21}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/lib/private-xvfb.sh"
source "$root/bench/support/launch-timing.sh"
work="$(mktemp -d)"
trap 'stop_private_xvfb; rm -rf "$work"' EXIT
"$after/bench/document/quill_make_bench_documents" "$work/docs" 1 1 8080 1 >/dev/null
doc="$work/docs/static.quill"
cp "$root/examples/sample.quill" "$work/sample.quill"
ms() { python3 -c 'import subprocess,sys,time; t=time.perf_counter(); subprocess.run(sys.argv[1:],stdout=subprocess.DEVNULL,stderr=subprocess.DEVNULL); print("%.2f"%((time.perf_counter()-t)*1000))' "$@"; }
headless() {
    ( unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
      export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
      export XDG_RUNTIME_DIR="$work/home" XDG_STATE_HOME="$work/home/.local/state" LC_ALL=C QUILL_CONNECTIVITY_HOST=127.0.0.1
      mkdir -p "$HOME"; chmod 700 "$HOME"; "$@" )
}
for b in "$before" "$after"; do
    headless ms "$b/bench/startup/quill_startup_empty" >/dev/null
    headless ms "$b/bin/Quillmere" -f "$doc" -r >/dev/null
done
declare -A r
for i in $(seq "$runs"); do
    for side in before after; do
        b="${!side}"
        r[$side.empty]+="$(headless ms "$b/bench/startup/quill_startup_empty") "
        r[$side.run]+="$(headless ms "$b/bin/Quillmere" -f "$doc" -r) "
    done
done
start_private_xvfb
use_private_home "$work/xhome"
for b in "$before" "$after"; do time_to_window "QUIL DOC" "$b/bin/Quillmere" "$work/sample.quill" >/dev/null; done
for i in $(seq "$runs"); do
    for side in before after; do
        b="${!side}"
        r[$side.window]+="$(time_to_window "QUIL DOC" "$b/bin/Quillmere" "$work/sample.quill") "
    done
done
for k in empty run window; do
    for side in before after; do
        echo "$k $side: median $(printf '%s\n' ${r[$side.$k]} | median) ms (${r[$side.$k]})"
    done
done
stop_private_xvfb
echo "relocations (LD_DEBUG=statistics), static run:"
for side in before after; do
    b="${!side}"
    echo "== $side"
    headless env LD_DEBUG=statistics "$b/bin/Quillmere" -f "$doc" -r 2>&1 >/dev/null | grep -E "relocations|total startup time" | sed 's/^ *[0-9]*: *//'
done
