#!/usr/bin/env bash
# Times a headless CSV export (`Quillmere -f DOC -r`) of ROWS tab-delimited rows (about 13 MB
# at a million) against Python's csv writer doing the same job as a user's script does it
# (line by line, each row written as it is read), after checking that both sides write the
# same bytes. The sides take turns run by run; each run gives its wall time, the CPU of its
# process tree and the tree's peak resident memory (bench/document/measure-run.py); the table
# shows the medians.
# Usage: bench/exports/run-csv-export.sh [ROWS=1000000]
# Builds a Release folder build-bench/ (QUILL_BENCH_BUILD overrides it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${QUILL_BENCH_BUILD:-$root/build-bench}"
rows="${1:-1000000}"
runs="${QUILL_BENCH_RUNS:-5}"

source "$root/bench/support/bench-build.sh"
bench_build "${QUILL_BENCH_JOBS:-4}" Quillmere quill_make_csv_export_document

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bench/exports/quill_make_csv_export_document" "$work" "$rows"
source "$root/bench/document/headless-home.sh"
# QUILL_BENCH_PROGRAM runs another build of the program, e.g. one of an earlier revision.
quill="${QUILL_BENCH_PROGRAM:-$build/bin/Quillmere}"
measure="$root/bench/document/measure-run.py"
# What a user writes: each line read, split and handed to the csv writer as it comes.
cat >"$work/peer.py" <<PY
import csv
with open("$work/input/rows.tsv", newline="") as f, open("$work/peer.csv", "w", newline="") as out:
    writer = csv.writer(out, lineterminator="\n")
    for line in f:
        writer.writerow((line[:-1] if line.endswith("\n") else line).split("\t"))
PY
ours="rm -f $work/out/*; $quill -f $work/csv.quill -r"
# The system's python, as a user's script would run it.
python=/usr/bin/python3
[[ -x "$python" ]] || python="$(command -v python3)"
peer="$python $work/peer.py"

bash -c "$ours" >/dev/null 2>&1
$peer
written="$(ls "$work"/out/*.csv)"
if ! cmp -s "$written" "$work/peer.csv"; then
    echo "the two sides write different files:" >&2
    cmp "$written" "$work/peer.csv" >&2 || true
    exit 1
fi
echo "both sides write the same $(wc -c <"$written") bytes."

median() {
    python3 -c 'import statistics, sys; print("%.3f" % statistics.median(map(float, sys.argv[1:])))' "$@"
}
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs."
declare -a ow=() oc=() op=() pw=() pc=() pp=()
for ((i = 0; i < runs; i++)); do
    read -r wall cpu peak < <(python3 "$measure" "$ours")
    ow+=("$wall") oc+=("$cpu") op+=("$peak")
    read -r wall cpu peak < <(python3 "$measure" "$peer")
    pw+=("$wall") pc+=("$cpu") pp+=("$peak")
done
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)."
echo
echo "| $rows rows | wall s | CPU s | peak MiB |"
echo "|---|---|---|---|"
echo "| Quillmere | $(median "${ow[@]}") | $(median "${oc[@]}") | $(median "${op[@]}") |"
echo "| python csv | $(median "${pw[@]}") | $(median "${pc[@]}") | $(median "${pp[@]}") |"
