#!/usr/bin/env bash
# Times headless runs (`Quillmere -f DOC -r`) of documents of growing size, to show that a
# run's cost grows with the document and not with its square:
#   chains N  N/4 chains Static Text → Find/Replace → Strip → Results
#   line N    one Static Text → N Find/Replace processors in a row → Results
# Each line gives the medians of the runs' wall time, CPU of the whole process tree and peak
# memory (bench/document/measure-run.py).
# With QUILL_BENCH_BEFORE set to another Quillmere program, that program and this build's take
# turns run by run, and both are shown.
# Usage: bench/document/run-chains.sh [chain sizes="1000 10000 100000"] [line sizes="6000 10000"]
# Builds a Release folder build-bench/ (QUILL_BENCH_BUILD overrides it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${QUILL_BENCH_BUILD:-$root/build-bench}"
chain_sizes="${1:-1000 10000 100000}"
line_sizes="${2:-6000 10000}"
runs="${QUILL_BENCH_RUNS:-3}"

source "$root/bench/support/bench-build.sh"
bench_build "${QUILL_BENCH_JOBS:-4}" Quillmere quill_make_chain_documents

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
source "$root/bench/document/headless-home.sh"
measure="$root/bench/document/measure-run.py"
make_docs="$build/bench/document/quill_make_chain_documents"
sides=("$build/bin/Quillmere")
[[ -n "${QUILL_BENCH_BEFORE:-}" ]] && sides=("$QUILL_BENCH_BEFORE" "${sides[@]}")

median() { # numbers
    python3 -c 'import statistics, sys; print("%.3f" % statistics.median(map(float, sys.argv[1:])))' "$@"
}
measure_document() { # name, document
    local -A wall=() cpu=() peak=()
    local i side w c p
    for ((i = 0; i < runs; i++)); do
        for side in "${!sides[@]}"; do
            read -r w c p < <(python3 "$measure" "'${sides[$side]}' -f '$2' -r")
            wall[$side]+="$w " cpu[$side]+="$c " peak[$side]+="$p "
        done
    done
    for side in "${!sides[@]}"; do
        # shellcheck disable=SC2086
        printf '| %s | %s | %s s | CPU %s s | peak %s MiB |\n' "$1" "${sides[$side]}" \
            "$(median ${wall[$side]})" "$(median ${cpu[$side]})" "$(median ${peak[$side]})"
    done
}

echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs."
echo "| document | program | wall | CPU | peak |"
echo "|---|---|---|---|---|"
for size in $chain_sizes; do
    "$make_docs" "$work/$size" "$size" chains
    measure_document "chains, $size boxes" "$work/$size/chains.quill"
done
for size in $line_sizes; do
    "$make_docs" "$work/line$size" "$size" line
    measure_document "line of $size processors" "$work/line$size/line.quill"
done
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)."
