#!/usr/bin/env bash
# Start-up to the first fully painted document window under Xvfb, against a bare Qt program
# that shows one empty window: the median of each over the runs and their ratio. The document
# window counts once the program writes that its canvas is drawn and on the screen; the empty
# window, which has nothing to draw, when it is mapped and visible.
# Usage: bench/startup/run-startup.sh [runs]
# Builds a Release folder build-bench/ (QUILL_BENCH_BUILD overrides it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/lib/private-xvfb.sh"
source "$root/bench/support/launch-timing.sh"
build="${QUILL_BENCH_BUILD:-$root/build-bench}"
runs="${1:-11}"
source "$root/bench/support/bench-build.sh"
bench_build 3 Quillmere quill_bare_window

work="$(mktemp -d)"
trap 'stop_private_xvfb; rm -rf "$work"' EXIT
start_private_xvfb
use_private_home "$work/home"
ask_for_no_log_window
cp "$root/examples/sample.quill" "$work/sample.quill"

# One launch of each first, so both start from warm caches.
time_to_first_paint "QUIL DOC" "$build/bin/Quillmere" "$work/sample.quill" >/dev/null
time_to_window "Bare Qt window" "$build/bench/startup/quill_bare_window" >/dev/null
quill=()
bare=()
for _ in $(seq "$runs"); do
    read -r ms _ < <(time_to_first_paint "QUIL DOC" "$build/bin/Quillmere" "$work/sample.quill")
    quill+=("$ms")
    bare+=("$(time_to_window "Bare Qt window" "$build/bench/startup/quill_bare_window")")
done
quill_median=$(printf '%s\n' "${quill[@]}" | median)
bare_median=$(printf '%s\n' "${bare[@]}" | median)
echo "Quillmere, first full paint:      median ${quill_median} ms over $runs runs (${quill[*]})"
echo "Bare Qt window:                   median ${bare_median} ms over $runs runs (${bare[*]})"
awk -v q="$quill_median" -v b="$bare_median" 'BEGIN { printf "Ratio: %.2f (target: at most 3)\n", q / b }'
