#!/usr/bin/env bash
# Times whole headless runs (`Quillmere -f DOC -r`) against the shell tools a user would
# script for the same job, after checking that both sides give the same records:
#   local   200 local pages of 100 KB → text between <h2 class="headline"> and </h2> → one file;
#           peer: one grep -oh | sed over all the pages
#   http    the same pages from a loopback HTTP server (URL List); peer: curl --parallel
#           --parallel-max 16 into files, then the same grep
#   xpath   the same local pages → XPath //h2[@class='headline'] on the tidied HTML, string
#           values → one file; peer: one xmllint --html --xpath over all the pages
#   xslt    the same local pages → a stylesheet that writes the headlines as lines, on the
#           tidied HTML → one file; peer: one xsltproc --html over all the pages
#   big     one 20 MB page → Strip (tags) → Find/Replace "&amp;" → "&" → REGEX
#           "[a-z]+ & [a-z]+" → one file; peer: sed -E | grep -oiE
#   static  one Static Text → Standard Out; peer: python3 -c pass
#   local, http, xpath and xslt again at ten times the pages.
# The two sides take turns run by run. Each run gives its wall time, the CPU of its whole
# process tree and the tree's peak memory (bench/document/measure-run.py); the table shows
# the medians. The pages come from a threaded keep-alive server that holds them in memory
# (bench/document/serve-pages.py); its own CPU per run is printed beside the http jobs.
# Both sides run in the C locale, as the program's text chain does.
# Usage: bench/document/run-document-jobs.sh [pages=200] [KB per page=100] [MB of the big page=20]
# Builds a Release folder build-bench/ (QUILL_BENCH_BUILD overrides it); QUILL_BENCH_PROGRAM
# runs another build's program on the same documents, to compare the two.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${QUILL_BENCH_BUILD:-$root/build-bench}"
pages="${1:-200}"
kilobytes="${2:-100}"
megabytes="${3:-20}"
runs="${QUILL_BENCH_RUNS:-5}"

need=()
command -v curl >/dev/null || need+=(curl)
command -v python3 >/dev/null || need+=(python3)
command -v xmllint >/dev/null || need+=(libxml2-utils)
command -v xsltproc >/dev/null || need+=(xsltproc)
if ((${#need[@]})); then
    sudo_cmd=()
    [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get install -y -q "${need[@]}"
fi
source "$root/bench/support/bench-build.sh"
bench_build "${QUILL_BENCH_JOBS:-4}" Quillmere quill_make_bench_documents

work="$(mktemp -d)"
server_pid=
large_server_pid=
cleanup() {
    [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null
    [[ -n "$large_server_pid" ]] && kill "$large_server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
port="$(free_port)"
large_port="$(free_port)"
make_docs="$build/bench/document/quill_make_bench_documents"
"$make_docs" "$work/small" "$pages" "$kilobytes" "$port" "$megabytes"
"$make_docs" "$work/large" "$((pages * 10))" "$kilobytes" "$large_port" 1 >/dev/null

serve() { # folder, port: starts the server, answers its pid once it answers
    python3 "$root/bench/document/serve-pages.py" "$1" "$2" >/dev/null 2>&1 &
    local pid=$!
    for _ in $(seq 50); do
        curl -sf -o /dev/null "http://127.0.0.1:$2/$(ls "$1" | head -1)" && break
        sleep 0.1
    done
    echo "$pid"
}
server_pid="$(serve "$work/small/pages" "$port")"
large_server_pid="$(serve "$work/large/pages" "$large_port")"

# Headless, and with defaults of its own rather than the user's.
source "$root/bench/document/headless-home.sh"
quill="${QUILL_BENCH_PROGRAM:-$build/bin/Quillmere}"

# The peers, each as one script.
headline_grep() { # folder, output
    echo "grep -oh '<h2 class=\"headline\">[^<]*</h2>' \"$1\"/*.html | sed -e 's/^<h2 class=\"headline\">//' -e 's|</h2>\$||' >\"$2\""
}
for size in small large; do
    headline_grep "$work/$size/pages" "$work/$size/out/local-peer.txt" >"$work/$size/peer-local.sh"
    echo "xmllint --html --xpath \"//h2[@class='headline']/text()\" \"$work/$size\"/pages/*.html >\"$work/$size/out/xpath-peer.txt\"" \
        >"$work/$size/peer-xpath.sh"
    echo "xsltproc --html \"$work/$size/headline.xsl\" \"$work/$size\"/pages/*.html >\"$work/$size/out/xslt-peer.txt\"" \
        >"$work/$size/peer-xslt.sh"
    size_port="$port"
    [[ "$size" == large ]] && size_port="$large_port"
    {
        echo "rm -rf '$work/$size/fetched' && mkdir -p '$work/$size/fetched'"
        printf "curl -s --parallel --parallel-max 16 --output-dir '%s' --remote-name-all" "$work/$size/fetched"
        for page in "$work/$size"/pages/*.html; do printf ' http://127.0.0.1:%s/%s' "$size_port" "$(basename "$page")"; done
        echo
        headline_grep "$work/$size/fetched" "$work/$size/out/http-peer.txt"
    } >"$work/$size/peer-http.sh"
done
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
for size in small large; do
    cd "$work/$size"
    jobs=(local http xpath xslt)
    [[ "$size" == small ]] && jobs+=(big)
    for job in "${jobs[@]}"; do
        "$quill" -f "$job.quill" -r >/dev/null
        bash "peer-$job.sh"
        check "$job ($size)" "out/$job.txt" "out/$job-peer.txt"
    done
done
cd "$work/small"
[[ "$("$quill" -f static.quill -r)" == "hello" ]] || { echo "static: standard output is not the text" >&2; exit 1; }
echo "static: standard output is the text."

measure="$root/bench/document/measure-run.py"
cpu_ticks() { # pid: its CPU so far in clock ticks
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}
median() { # numbers
    python3 -c 'import statistics, sys; print("%.3f" % statistics.median(map(float, sys.argv[1:])))' "$@"
}
declare -a table=() notes=()
# job name, our command, the peer's command[, server pid]: one warm-up each, then the sides
# in turn, each run measured alone.
compare() {
    local name="$1" ours="$2" peer="$3" server="${4:-}"
    bash -c "$ours" >/dev/null 2>&1
    bash -c "$peer" >/dev/null 2>&1
    local -a our_wall=() our_cpu=() our_peak=() peer_wall=() peer_cpu=() peer_peak=()
    local -a our_server=() peer_server=()
    local i before wall cpu peak
    for ((i = 0; i < runs; i++)); do
        [[ -n "$server" ]] && before="$(cpu_ticks "$server")"
        read -r wall cpu peak < <(python3 "$measure" "$ours")
        our_wall+=("$wall") our_cpu+=("$cpu") our_peak+=("$peak")
        [[ -n "$server" ]] && our_server+=("$(($(cpu_ticks "$server") - before))")
        [[ -n "$server" ]] && before="$(cpu_ticks "$server")"
        read -r wall cpu peak < <(python3 "$measure" "$peer")
        peer_wall+=("$wall") peer_cpu+=("$cpu") peer_peak+=("$peak")
        [[ -n "$server" ]] && peer_server+=("$(($(cpu_ticks "$server") - before))")
    done
    local ow oc op pw pc pp
    ow="$(median "${our_wall[@]}")" oc="$(median "${our_cpu[@]}")" op="$(median "${our_peak[@]}")"
    pw="$(median "${peer_wall[@]}")" pc="$(median "${peer_cpu[@]}")" pp="$(median "${peer_peak[@]}")"
    table+=("$(printf '| %s | %s s, CPU %s s, peak %s MiB | %s s, CPU %s s, peak %s MiB | %.2fx | %.2fx |' \
        "$name" "$ow" "$oc" "$op" "$pw" "$pc" "$pp" \
        "$(python3 -c "print($ow / $pw)")" "$(python3 -c "print($oc / max($pc, 0.001))")")")
    if [[ -n "$server" ]]; then
        local tick
        tick="$(getconf CLK_TCK)"
        notes+=("$(printf '%s: the server spends %.2f s of CPU per run for Quillmere, %.2f s for the peer.' \
            "$name" "$(python3 -c "print($(median "${our_server[@]}") / $tick)")" \
            "$(python3 -c "print($(median "${peer_server[@]}") / $tick)")")")
    fi
}
python=/usr/bin/python3
[[ -x "$python" ]] || python="$(command -v python3)"
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs."
cd "$work/small"
compare "local, $pages pages" "$quill -f local.quill -r" "bash peer-local.sh"
compare "http, $pages pages" "$quill -f http.quill -r" "bash peer-http.sh" "$server_pid"
compare "xpath, $pages pages" "$quill -f xpath.quill -r" "bash peer-xpath.sh"
compare "xslt, $pages pages" "$quill -f xslt.quill -r" "bash peer-xslt.sh"
compare "big, $megabytes MB" "$quill -f big.quill -r" "bash peer-big.sh"
compare static "$quill -f static.quill -r" "$python -c pass"
cd "$work/large"
compare "local, $((pages * 10)) pages" "$quill -f local.quill -r" "bash peer-local.sh"
compare "http, $((pages * 10)) pages" "$quill -f http.quill -r" "bash peer-http.sh" "$large_server_pid"
compare "xpath, $((pages * 10)) pages" "$quill -f xpath.quill -r" "bash peer-xpath.sh"
compare "xslt, $((pages * 10)) pages" "$quill -f xslt.quill -r" "bash peer-xslt.sh"
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)."

echo
echo "| job | Quillmere | peer | time ratio | CPU ratio |"
echo "|---|---|---|---|---|"
printf '%s\n' "${table[@]}"
echo
printf '%s\n' "${notes[@]}"
