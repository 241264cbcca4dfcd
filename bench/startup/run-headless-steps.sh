#!/usr/bin/env bash
# What a headless run (`Quillmere -f DOC -r`, one Static Text → Standard Out) spends before and
# around its document, step by step: the loading of the command-line half (an empty main
# linked the same way, against `python3 -c pass` and the whole run), then each start-up step
# after main, timed inside one cold process and given as the median over the runs.
# Usage: bench/startup/run-headless-steps.sh [runs=21]
# Builds a Release folder build-bench/ (QUILL_BENCH_BUILD overrides it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${QUILL_BENCH_BUILD:-$root/build-bench}"
runs="${1:-21}"
command -v hyperfine >/dev/null || { echo "needs hyperfine" >&2; exit 1; }
source "$root/bench/support/bench-build.sh"
bench_build 3 Quillmere quill_make_bench_documents quill_startup_empty quill_startup_steps

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bench/document/quill_make_bench_documents" "$work/docs" 1 1 8080 1 >/dev/null
document="$work/docs/static.quill"

# Headless, with defaults of its own, and a reachability test that stays on this machine.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/home" XDG_STATE_HOME="$work/home/.local/state" LC_ALL=C
export QUILL_CONNECTIVITY_HOST=127.0.0.1
# The step timer lives in the bench folder; it reads the program's own resources.
export QUILL_RESOURCE_DIR="$build/share/quillmere"
mkdir -p "$HOME"
chmod 700 "$HOME"

python=/usr/bin/python3
[[ -x "$python" ]] || python="$(command -v python3)"
hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/whole.json" \
    -n "loading the command-line half (empty main)" "$build/bench/startup/quill_startup_empty" \
    -n "the whole static run" "$build/bin/Quillmere -f $document -r" \
    -n "python3 -c pass" "$python -c pass" >&2

for _ in $(seq "$runs"); do
    "$build/bench/startup/quill_startup_steps" "$document" | grep $'\t'
done >"$work/steps.tsv"

echo
echo "| step | median |"
echo "|---|---|"
python3 - "$work/whole.json" "$work/steps.tsv" <<'PY'
import json, statistics, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print(f"| {r['command']} | {r['median'] * 1000:.1f} ms (mean user {r['user'] * 1000:.1f} + system {r['system'] * 1000:.1f} ms) |")
steps = {}
for line in open(sys.argv[2]):
    name, micros = line.rstrip("\n").split("\t")
    steps.setdefault(name, []).append(int(micros))
for name, values in steps.items():
    print(f"| after main: {name} | {statistics.median(values) / 1000:.2f} ms |")
PY
