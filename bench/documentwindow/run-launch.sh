#!/usr/bin/env bash
# The real launch under Xvfb: from starting the program with a document to the first paint
# of its window, and the program's peak memory by then, for the sample document and for the
# large document of documentwindow_bench (10,000 boxes). The first paint is the first
# screenshot of the window with the canvas's drawing in it (more than a few colours).
# Usage: bench/documentwindow/run-launch.sh [runs]
# Builds a Release folder build-bench/ (QUILL_BENCH_BUILD overrides it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/lib/private-xvfb.sh"
source "$root/bench/support/launch-timing.sh"
build="${QUILL_BENCH_BUILD:-$root/build-bench}"
runs="${1:-5}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILL_BUILD_TESTS=OFF \
    -DQUILL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j3 --target Quillmere quillmere-desktop quill_write_large_document >/dev/null

work="$(mktemp -d)"
trap 'stop_private_xvfb; rm -rf "$work"' EXIT
start_private_xvfb
use_private_home "$work/home"
cp "$root/examples/sample.quill" "$work/sample.quill"
"$build/bench/documentwindow/quill_write_large_document" "$work/large.quill" 10000

# "milliseconds peak-KiB" from the start of the program to the first paint of its window.
launch() {
    local file="$1" start end pid id peak
    start=$(date +%s%N)
    "$build/bin/Quillmere" "$file" >/dev/null 2>&1 &
    pid=$!
    id="$(wait_for_window "$(basename "$file" .quill)" 60)"
    until (($(import -silent -window "$id" -format '%k' info: 2>/dev/null || echo 0) > 16)); do
        sleep 0.01
    done
    end=$(date +%s%N)
    peak="$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$(((end - start) / 1000000)) $peak"
}

for name in sample large; do
    launch "$work/$name.quill" >/dev/null # warm caches
    times=()
    peaks=()
    for _ in $(seq "$runs"); do
        read -r ms kib < <(launch "$work/$name.quill")
        times+=("$ms")
        peaks+=("$kib")
    done
    t=$(printf '%s\n' "${times[@]}" | median)
    p=$(printf '%s\n' "${peaks[@]}" | median)
    printf '%-7s launch to first paint: median %s ms (%s), peak %.0f MiB\n' "$name" "$t" \
        "${times[*]}" "$(awk -v k="$p" 'BEGIN { print k / 1024 }')"
done
