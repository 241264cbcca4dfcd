#!/usr/bin/env bash
# Checks on the Release program that main chooses the heap it means to: a command-line run
# keeps its heap in 2 MiB pages (its [heap] advised for huge pages, "hg" among the VmFlags in
# /proc/PID/smaps), a window session keeps the ordinary heap. The test build cannot show
# this: the sanitizers' allocator ignores the choice.
# Usage: bench/startup/check-heap-choice.sh
# Builds a Release folder build-bench/ (QUILL_BENCH_BUILD overrides it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/lib/private-xvfb.sh"
build="${QUILL_BENCH_BUILD:-$root/build-bench}"
source "$root/bench/support/bench-build.sh"
bench_build 3 Quillmere

work="$(mktemp -d)"
trap 'stop_private_xvfb; rm -rf "$work"' EXIT
use_private_home "$work/home"
# The sample's paths are relative to a folder laid out like the repository.
mkdir -p "$work/sample/examples" "$work/sample/build/sample-output"
cp -r "$root/examples/pages" "$root/examples/sample.quill" "$work/sample/examples/"
cd "$work/sample"

# The process's [heap] (advice splits it into several mappings): its size, and whether a part
# of it is advised for huge pages; nothing while it has none.
heap_of() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / { inheap = ($NF == "[heap]"); next }
         inheap && $1 == "Size:" { size += $2 }
         inheap && $1 == "VmFlags:" { seen = 1; if (/ hg/) huge = 1 }
         END { if (seen) print size " kB, " (huge ? "huge pages (hg)" : "ordinary pages") }' \
        "/proc/$1/smaps" 2>/dev/null || true
}

# A command-line run ends soon: its heap is read as often as it can be until it ends, and
# what was read last while it ran is kept.
headless=""
for _ in 1 2 3 4 5; do
    "$build/bin/Quillmere" -f examples/sample.quill -r >/dev/null 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        seen="$(heap_of "$pid")"
        [[ -n "$seen" ]] && headless="$seen"
        [[ "$headless" == *"(hg)"* ]] && break
    done
    wait "$pid" || true
    [[ -n "$headless" ]] && break
done

start_private_xvfb
"$build/bin/Quillmere" examples/sample.quill >/dev/null 2>&1 &
pid=$!
window=""
if wait_for_window "QUIL DOC" 60 >/dev/null; then
    window="$(heap_of "$pid")"
fi
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true

echo "command-line run, [heap]: ${headless:-(not seen)}"
echo "window session,   [heap]: ${window:-(not seen)}"
status=0
if [[ "$headless" != *"(hg)"* ]]; then
    echo "FAILED: the command-line run's heap is not in huge pages"
    status=1
fi
if [[ -z "$window" || "$window" == *"(hg)"* ]]; then
    echo "FAILED: the window session's heap is not the ordinary one"
    status=1
fi
((status == 0)) && echo "passed"
exit "$status"
