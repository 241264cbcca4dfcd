#!/usr/bin/env bash
# The real launch under Xvfb: from starting the program with a document to the first full
# paint of its window, with the program's CPU time and peak memory by then, for the sample
# document and for the large documents of documentwindow_bench (10,000 and 100,000 boxes). The first full paint is
# the line the program writes once its canvas is drawn and on the screen; the last run's
# window is saved as build-bench/first-paint-NAME.png to look at.
# Usage: bench/documentwindow/run-launch.sh [runs]
# Builds a Release folder build-bench/ (QUILL_BENCH_BUILD overrides it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/lib/private-xvfb.sh"
source "$root/bench/support/launch-timing.sh"
build="${QUILL_BENCH_BUILD:-$root/build-bench}"
runs="${1:-5}"
source "$root/bench/support/bench-build.sh"
bench_build 3 Quillmere quillmere-desktop quill_write_large_document

work="$(mktemp -d)"
trap 'stop_private_xvfb; rm -rf "$work"' EXIT
start_private_xvfb
use_private_home "$work/home"
ask_for_no_log_window
cp "$root/examples/sample.quill" "$work/sample.quill"
"$build/bench/documentwindow/quill_write_large_document" "$work/boxes10k.quill" 10000
"$build/bench/documentwindow/quill_write_large_document" "$work/boxes100k.quill" 100000

launch() { time_to_first_paint "$(basename "$1" .quill)" "$build/bin/Quillmere" "$1"; }

for name in sample boxes10k boxes100k; do
    launch "$work/$name.quill" >/dev/null # warm caches
    times=()
    cpus=()
    peaks=()
    for i in $(seq "$runs"); do
        # The last run's window is kept, to see that the paint it waited for is whole.
        if ((i == runs)); then shot="$build/first-paint-$name.png"; else shot=""; fi
        read -r ms cpu kib < <(SHOT="$shot" launch "$work/$name.quill")
        times+=("$ms")
        cpus+=("$cpu")
        peaks+=("$kib")
    done
    t=$(printf '%s\n' "${times[@]}" | median)
    c=$(printf '%s\n' "${cpus[@]}" | median)
    p=$(printf '%s\n' "${peaks[@]}" | median)
    printf '%-9s launch to first full paint: median %s ms (%s), CPU %s ms (%s), peak %.0f MiB\n' \
        "$name" "$t" "${times[*]}" "$c" "${cpus[*]}" "$(awk -v k="$p" 'BEGIN { print k / 1024 }')"
done
