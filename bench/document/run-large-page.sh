#!/usr/bin/env bash
# Measures what one large local page costs through each large-page path of a headless run
# (`Quillmere -f DOC -r`): the Table processor (every table as HTML), the table as an array,
# one row and one column of it (row, column), Text Between and XPath on tidied HTML, every table
# as an array (tables-array), a row and a column of the table as HTML (row-html, column-html, a
# new Table box's mode), XPath count(//td) on tidied HTML (xpath-count) and //td on the page
# read as XML, repaired (xpath-xml), XPath with a predicate (xpath-predicate: //tr/td[2];
# xpath-predicate-xml read as XML), text() (xpath-text), a string function in a predicate
# (xpath-string) and an attribute step (xpath-attribute, over the page with title
# attributes), and the Table read over loopback HTTP (table-http, from
# bench/document/serve-pages.py). Each run gives
# its wall time and its peak resident memory (bench/document/measure-run.py); the table shows
# the peak as a multiple of the page.
# The documents come from quill_make_large_page_documents; every run is held to
# QUILL_BENCH_MEMORY_MB of address space (6144 by default) so a fault cannot take the machine.
# Usage: bench/document/run-large-page.sh [MB of the page=200] [job...] (xpath-alone: the XPath
# into a box that only holds its values, without the export)
# Builds a Release folder build-bench/ (QUILL_BENCH_BUILD overrides it); QUILL_BENCH_PROGRAM
# runs another build's program on the same documents, to compare the two.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${QUILL_BENCH_BUILD:-$root/build-bench}"
megabytes="${1:-200}"
shift || true
jobs=("$@")
((${#jobs[@]})) || jobs=(table array row column between xpath tables-array row-html column-html
    xpath-count xpath-xml xpath-predicate xpath-text xpath-string xpath-predicate-xml
    xpath-attribute)
runs="${QUILL_BENCH_RUNS:-1}"
limit_mb="${QUILL_BENCH_MEMORY_MB:-6144}"

source "$root/bench/support/bench-build.sh"
bench_build "${QUILL_BENCH_JOBS:-3}" Quillmere quill_make_large_page_documents

work="$(mktemp -d)"
server_pid=
trap '[[ -n "$server_pid" ]] && kill "$server_pid"; rm -rf "$work"' EXIT
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
"$build/bench/document/quill_make_large_page_documents" "$work" "$megabytes" "$port"

if [[ " ${jobs[*]} " == *" table-http "* ]]; then
    mkdir "$work/served"
    ln "$work/page.html" "$work/served/page.html"
    python3 "$root/bench/document/serve-pages.py" "$work/served" "$port" >/dev/null 2>&1 &
    server_pid=$!
    until curl -s -o /dev/null "http://127.0.0.1:$port/"; do sleep 0.1; done
fi

# Headless, and with defaults of its own rather than the user's.
source "$root/bench/document/headless-home.sh"
quill="${QUILL_BENCH_PROGRAM:-$build/bin/Quillmere}"
measure="$root/bench/document/measure-run.py"

median() { # numbers
    python3 -c 'import statistics, sys; print("%.3f" % statistics.median(map(float, sys.argv[1:])))' "$@"
}
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs."
echo
echo "| path | page | peak | peak / page | wall | output | status |"
echo "|---|---|---|---|---|---|---|"
cd "$work"
for job in "${jobs[@]}"; do
    # The attribute job reads the page whose cells have title attributes.
    page="$work/page.html"
    [[ "$job" == xpath-attribute ]] && page="$work/titled.html"
    page_bytes="$(stat -c %s "$page")"
    # Status 1, a box that reported an error (xpath-count: a count is no node set; every 3-D
    # array refused by the file export), still measures the run; a crash does not.
    command="ulimit -v $((limit_mb * 1024)); '$quill' -f '$work/$job.quill' -r; s=\$?; echo \$s >'$work/status'; ((s <= 1))"
    declare -a walls=() peaks=()
    for ((i = 0; i < runs; i++)); do
        rm -f out/*
        read -r wall _ peak < <(python3 "$measure" "$command")
        walls+=("$wall") peaks+=("$peak")
    done
    # A job without an export (xpath-alone) writes nothing.
    output="$( (cat out/* 2>/dev/null || true) | wc -c)"
    peak="$(median "${peaks[@]}")"
    printf '| %s | %d MiB | %s MiB | %.2fx | %s s | %d MiB | %s |\n' "$job" \
        "$((page_bytes >> 20))" "$peak" \
        "$(python3 -c "print($peak * 1048576 / $page_bytes)")" "$(median "${walls[@]}")" \
        "$((output >> 20))" "$(cat "$work/status")"
    unset walls peaks
done
