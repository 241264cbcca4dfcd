#!/usr/bin/env bash
# Times four whole headless runs (`Quillmere -f DOC -r`) against the shell tools a user would
# script for the same job, side by side, after checking that both sides give the same records:
#   local   200 local pages of 100 KB → text between <h2 class="headline"> and </h2> → one file;
#           peer: one grep -oh | sed over all the pages
#   http    the same pages from a loopback HTTP server (URL List); peer: curl --parallel
#           --parallel-max 16 into files, then the same grep
#   big     one 20 MB page → Strip (tags) → Find/Replace "&amp;" → "&" → REGEX
#           "[a-z]+ & [a-z]+" → one file; peer: sed -E | grep -oiE
#   static  one Static Text → Standard Out; peer: python3 -c pass
# Then the local job at ten times the pages (time ratio and peak memory).
# Both sides run in the C locale, as the program's text chain does.
# Usage: bench/document/run-document-jobs.sh [pages=200] [KB per page=100] [MB of the big page=20]
# Builds a Release folder build-bench/ (QUILL_BENCH_BUILD overrides it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${QUILL_BENCH_BUILD:-$root/build-bench}"
pages="${1:-200}"
kilobytes="${2:-100}"
megabytes="${3:-20}"
runs="${QUILL_BENCH_RUNS:-5}"

need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
[[ -x /usr/bin/time ]] || need+=(time)
command -v curl >/dev/null || need+=(curl)
command -v python3 >/dev/null || need+=(python3)
if ((${#need[@]})); then
    sudo_cmd=()
    [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get install -y -q "${need[@]}"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILL_BUILD_TESTS=OFF \
    -DQUILL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target Quillmere quill_make_bench_documents >/dev/null

work="$(mktemp -d)"
server_pid=
cleanup() {
    [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
make_docs="$build/bench/document/quill_make_bench_documents"
"$make_docs" "$work/small" "$pages" "$kilobytes" "$port" "$megabytes"
"$make_docs" "$work/large" "$((pages * 10))" "$kilobytes" "$port" 1 >/dev/null

# The server a user would start. Its threads share one interpreter lock, so it serves about
# one core's worth whoever asks: its CPU per run (printed below) is a floor under both sides
# of the http job. It listens with a backlog of 5, so a client that opened many more
# than six connections at once would lose some to SYN retries of a second each; the program
# opens six per host, and curl ramps up to its 16.
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/small/pages" >/dev/null 2>&1 &
server_pid=$!
for _ in $(seq 50); do
    curl -sf -o /dev/null "http://127.0.0.1:$port/" && break
    sleep 0.1
done

# Headless, and with defaults of its own rather than the user's.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/home" XDG_STATE_HOME="$work/home/.local/state"
mkdir -p "$HOME"
chmod 700 "$HOME"
export LC_ALL=C
quill="$build/bin/Quillmere"

# The peers, each as one script.
headline_grep() { # folder, output
    echo "grep -oh '<h2 class=\"headline\">[^<]*</h2>' \"$1\"/*.html | sed -e 's/^<h2 class=\"headline\">//' -e 's|</h2>\$||' >\"$2\""
}
for size in small large; do
    headline_grep "$work/$size/pages" "$work/$size/out/local-peer.txt" >"$work/$size/peer-local.sh"
done
{
    echo "rm -rf '$work/fetched' && mkdir -p '$work/fetched'"
    printf "curl -s --parallel --parallel-max 16 --output-dir '%s' --remote-name-all" "$work/fetched"
    for page in "$work"/small/pages/*.html; do printf ' http://127.0.0.1:%s/%s' "$port" "$(basename "$page")"; done
    echo
    headline_grep "$work/fetched" "$work/small/out/http-peer.txt"
} >"$work/small/peer-http.sh"
echo "sed -E 's/<[^>]*>//g; s/&amp;/\\&/g' '$work/small/big/big.html' | grep -oiE '[a-z]+ & [a-z]+' >'$work/small/out/big-peer.txt'" \
    >"$work/small/peer-big.sh"

# The records: every line of each side, in order.
check() { # name, ours, peer
    if ! cmp -s "$2" "$3"; then
        echo "$1: the two sides differ:" >&2
        diff "$2" "$3" | head >&2
        exit 1
    fi
    echo "$1: both sides give the same $(wc -l <"$2") records."
}
cd "$work/small"
for job in local http big; do
    "$quill" -f "$job.quill" -r >/dev/null
    bash "peer-$job.sh"
    check "$job" "out/$job.txt" "out/$job-peer.txt"
done
[[ "$("$quill" -f static.quill -r)" == "hello" ]] || { echo "static: standard output is not the text" >&2; exit 1; }
echo "static: standard output is the text."

# name of the job, our command, the peer's command
declare -a table=()
peak() { # command: the peak resident set in MB
    /usr/bin/time -v bash -c "$1" 2>&1 >/dev/null | awk '/Maximum resident set size/ { printf "%.0f", $6 / 1024 }'
}
median() { # json file, index
    python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"])' "$1" "$2"
}
time_pair() { # job, ours, peer
    hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/$1.json" -n "Quillmere $1" "$2" -n "peer $1" "$3" >&2
    local ours peer
    ours="$(median "$work/$1.json" 0)"
    peer="$(median "$work/$1.json" 1)"
    table+=("$(printf '| %s | %.3f s, peak %s MB | %.3f s, peak %s MB | %.2fx |' "$1" "$ours" "$(peak "$2")" \
        "$peer" "$(peak "$3")" "$(python3 -c "print($ours / $peer)")")")
}
server_cpu() { # command: the server's CPU seconds for one run of it, median of 3
    local ticks=() before
    for _ in 1 2 3; do
        before="$(awk '{ print $14 + $15 }' "/proc/$server_pid/stat")"
        bash -c "$1" >/dev/null 2>&1
        ticks+=("$(($(awk '{ print $14 + $15 }' "/proc/$server_pid/stat") - before))")
    done
    python3 -c 'import statistics, sys; print("%.3f" % (statistics.median(map(int, sys.argv[2:])) / int(sys.argv[1])))' \
        "$(getconf CLK_TCK)" "${ticks[@]}"
}
time_pair local "$quill -f local.quill -r" "bash peer-local.sh"
time_pair http "$quill -f http.quill -r" "bash peer-http.sh"
http_server_note="$(printf 'The loopback server spends %s s of CPU per http run for Quillmere and %s s for the peer.' \
    "$(server_cpu "$quill -f http.quill -r")" "$(server_cpu "bash peer-http.sh")")"
time_pair big "$quill -f big.quill -r" "bash peer-big.sh"
python=/usr/bin/python3
[[ -x "$python" ]] || python="$(command -v python3)"
time_pair static "$quill -f static.quill -r" "$python -c pass"

cd "$work/large"
hyperfine -N --warmup 1 --runs 3 --export-json "$work/large.json" -n "Quillmere local, ten times the pages" \
    "$quill -f local.quill -r" >&2
check "local, ten times the pages" out/local.txt <(bash peer-local.sh && cat out/local-peer.txt)
small_median="$(median "$work/local.json" 0)"
large_median="$(median "$work/large.json" 0)"

echo
echo "| job | Quillmere | peer | ratio |"
echo "|---|---|---|---|"
printf '%s\n' "${table[@]}"
printf '\n%s\n' "$http_server_note"
printf '\nLocal job, %d → %d pages: %.3f s → %.3f s (%.1fx), peak %s MB.\n' "$pages" "$((pages * 10))" \
    "$small_median" "$large_median" "$(python3 -c "print($large_median / $small_median)")" \
    "$(peak "$quill -f local.quill -r")"
