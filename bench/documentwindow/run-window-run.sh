#!/usr/bin/env bash
# A run from the window against the same run headless: chains of Static Text → Find/Replace →
# Strip → Results of 1,000 and 10,000 boxes (bench/document's chain maker), each opened in the
# window on a private Xvfb and run with Ctrl+R, and run with `-f DOC -r`, turn by turn.
# For the window: the program's CPU from Ctrl+R until it is idle again (no CPU for a second),
# the time until then, its peak memory, and the peak of the window before the run (its own).
# Usage: bench/documentwindow/run-window-run.sh [runs=3] [sizes="1000 10000"]
# Builds a Release folder build-bench/ (QUILL_BENCH_BUILD overrides it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/lib/private-xvfb.sh"
source "$root/bench/support/launch-timing.sh"
build="${QUILL_BENCH_BUILD:-$root/build-bench}"
runs="${1:-3}"
sizes="${2:-1000 10000}"
source "$root/bench/support/bench-build.sh"
bench_build "${QUILL_BENCH_JOBS:-3}" Quillmere quillmere-desktop quill_make_chain_documents
program="$build/bin/Quillmere"

work="$(mktemp -d)"
trap 'stop_private_xvfb; rm -rf "$work"' EXIT
start_private_xvfb
use_private_home "$work/home"
ask_for_no_log_window
export LC_ALL=C

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
peak() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
# Polls the program's CPU time every 0.1 s until it has not moved for a second; prints the
# ticks and the seconds since START at its last move.
wait_idle() { # pid start-nanoseconds
    local last now still=0 moved="$2"
    last="$(ticks "$1")"
    while ((still < 10)); do
        sleep 0.1
        now="$(ticks "$1")"
        if [[ "$now" == "$last" ]]; then
            still=$((still + 1))
        else
            still=0 last="$now" moved="$(date +%s%N)"
        fi
    done
    echo "$last $(((moved - $2) / 1000000))"
}

# "run-CPU-seconds ms-to-idle peak-MiB own-peak-MiB" of one run from the window.
window_run() { # document
    local pid wid before start end ms own
    "$program" "$1" >/dev/null 2>&1 &
    pid=$!
    wid="$(wait_for_window chains 60)"
    read -r before _ < <(wait_idle "$pid" "$(date +%s%N)")
    own="$(peak "$pid")"
    xdotool windowfocus --sync "$wid"
    start="$(date +%s%N)"
    xdotool key --clearmodifiers ctrl+r
    read -r end ms < <(wait_idle "$pid" "$start")
    awk -v t="$((end - before))" -v ms="$ms" -v p="$(peak "$pid")" -v o="$own" \
        'BEGIN { printf "%.2f %d %.1f %.1f\n", t / 100, ms, p / 1024, o / 1024 }'
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

median_of() { printf '%s\n' "$@" | median; }

echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs."
echo "| boxes | headless CPU | headless peak | window run CPU | window to idle | window peak | window's own peak |"
echo "|---|---|---|---|---|---|---|"
for size in $sizes; do
    "$build/bench/document/quill_make_chain_documents" "$work/$size" "$size" chains
    doc="$work/$size/chains.quill"
    hcpu=() hpeak=() wcpu=() widle=() wpeak=() wown=()
    for ((i = 0; i < runs; i++)); do
        read -r _ c p < <(DISPLAY= python3 "$root/bench/document/measure-run.py" \
            "'$program' -f '$doc' -r")
        hcpu+=("$c") hpeak+=("$p")
        read -r c ms p own < <(window_run "$doc")
        wcpu+=("$c") widle+=("$ms") wpeak+=("$p") wown+=("$own")
    done
    printf '| %s | %s s | %s MiB | %s s | %s ms | %s MiB | %s MiB |\n' "$size" \
        "$(median_of "${hcpu[@]}")" "$(median_of "${hpeak[@]}")" "$(median_of "${wcpu[@]}")" \
        "$(median_of "${widle[@]}")" "$(median_of "${wpeak[@]}")" "$(median_of "${wown[@]}")"
done
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)."
