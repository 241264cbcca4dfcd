#!/usr/bin/env bash
# Times the multiple-entry MySQL export of a headless run (`Quillmere -f DOC -r`) against the
# mariadb client a user would script for the same rows, after checking that both sides leave
# the same rows in the table:
#   one at a time  ROWS rows with batch size 1; peer: a shell loop running `mariadb -e` once
#                  per statement
#   one batch      BIG rows in one batch; peer: the client fed a file holding the same
#                  statements in one transaction
#   single entry   one row of two columns holding BIG numbers each (CR LF between them), made
#                  by two REGEX boxes;
#                  peer: the client fed a file holding the same statement
# The sides take turns run by run, the table emptied before each. Each run gives its wall time
# and the CPU of its whole process tree (bench/document/measure-run.py), and the server's own
# CPU over the run; the table shows the medians, with each side's peak memory beside the size
# of the statements it sends.
# Run it under scripts/with-test-services, which starts the server.
# Usage: scripts/with-test-services bench/exports/run-mysql-export.sh [ROWS=200] [BIG=100000]
# Builds a Release folder build-bench/ (QUILL_BENCH_BUILD overrides it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${QUILL_BENCH_BUILD:-$root/build-bench}"
rows="${1:-200}"
big="${2:-100000}"
runs="${QUILL_BENCH_RUNS:-3}"
socket="${QUILL_TEST_MYSQL_SOCKET:?run under scripts/with-test-services}"
database="${QUILL_TEST_MYSQL_DATABASE:?}"
server_pid="$(cat "$(dirname "$socket")/db.pid")"

source "$root/bench/support/bench-build.sh"
bench_build "${QUILL_BENCH_JOBS:-4}" Quillmere quill_make_mysql_export_document

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A user without password on the socket, so neither side reads a keyring.
client=(mariadb --no-defaults -S "$socket")
"${client[@]}" -uroot -e "CREATE USER IF NOT EXISTS 'bench'@'localhost';
    GRANT ALL ON \`$database\`.* TO 'bench'@'localhost';
    CREATE TABLE IF NOT EXISTS \`$database\`.numbers (n INT) ENGINE=InnoDB;
    CREATE TABLE IF NOT EXISTS \`$database\`.pair (a LONGTEXT, b LONGTEXT) ENGINE=InnoDB;"
source "$root/bench/document/headless-home.sh"
# QUILL_BENCH_PROGRAM runs another build of the program, e.g. one of an earlier revision.
quill="${QUILL_BENCH_PROGRAM:-$build/bin/Quillmere}"
measure="$root/bench/document/measure-run.py"
make_doc="$build/bench/exports/quill_make_mysql_export_document"

statements() { # count: the statements the export writes, one a line
    seq "$1" | sed "s/.*/INSERT INTO \`$database\`.\`numbers\` (\`n\`) VALUES (&);/"
}
"$make_doc" "$work/one.quill" "$rows" 1 "$socket" bench "$database"
"$make_doc" "$work/batch.quill" "$big" "$big" "$socket" bench "$database"
"$make_doc" "$work/single.quill" "$big" 1 "$socket" bench "$database" single
statements "$rows" >"$work/one.sql"
{ echo "START TRANSACTION;"; statements "$big"; echo "COMMIT;"; } >"$work/batch.sql"
# The REGEX box's matches, joined by the new export's delimiter, CR LF; the CR written "\r"
# as the export does, since the client reading its input turns CR LF into LF.
joined="$(seq "$big" | sed '$!s/$/\\r/')"
printf "INSERT INTO \`%s\`.\`pair\` (\`a\`,\`b\`) VALUES ('%s','%s')\n" "$database" "$joined" "$joined" \
    >"$work/single.sql"
peer=(mariadb --no-defaults -S "$socket" -u bench "$database")
printf '%s\n' "while IFS= read -r s; do ${peer[*]} -e \"\$s\"; done <'$work/one.sql'" >"$work/peer-one.sh"
printf '%s\n' "${peer[*]} <'$work/batch.sql'" >"$work/peer-batch.sh"
printf '%s\n' "${peer[*]} <'$work/single.sql'" >"$work/peer-single.sh"

empty() { "${client[@]}" -uroot -e "TRUNCATE TABLE \`$database\`.numbers; TRUNCATE TABLE \`$database\`.pair"; }
table() {
    "${client[@]}" -uroot -N -e "SELECT n FROM \`$database\`.numbers ORDER BY n;
        SELECT MD5(a), MD5(b) FROM \`$database\`.pair"
}
check() { # name, our command, peer command, rows
    empty && bash -c "$2" >/dev/null 2>&1
    table >"$work/ours.txt"
    empty && bash -c "$3" >/dev/null 2>&1
    table >"$work/peer.txt"
    if ! cmp -s "$work/ours.txt" "$work/peer.txt" || [[ "$(wc -l <"$work/ours.txt")" -ne "$4" ]]; then
        echo "$1: the two sides leave different rows" >&2
        exit 1
    fi
    echo "$1: both sides leave the same $4 rows."
}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
median() {
    python3 -c 'import statistics, sys; print("%.3f" % statistics.median(map(float, sys.argv[1:])))' "$@"
}
tick="$(getconf CLK_TCK)"
declare -a table_lines=()
compare() { # name, our command, peer command, the statements' file
    local -a ow=() oc=() os=() om=() pw=() pc=() ps=() pm=()
    local i before wall cpu peak
    for ((i = 0; i < runs; i++)); do
        empty
        before="$(cpu_ticks "$server_pid")"
        read -r wall cpu peak < <(python3 "$measure" "$2")
        ow+=("$wall") oc+=("$cpu") om+=("$peak") os+=("$(($(cpu_ticks "$server_pid") - before))")
        empty
        before="$(cpu_ticks "$server_pid")"
        read -r wall cpu peak < <(python3 "$measure" "$3")
        pw+=("$wall") pc+=("$cpu") pm+=("$peak") ps+=("$(($(cpu_ticks "$server_pid") - before))")
    done
    local ocm pcm osm psm
    ocm="$(median "${oc[@]}")" pcm="$(median "${pc[@]}")"
    osm="$(python3 -c "print($(median "${os[@]}") / $tick)")"
    psm="$(python3 -c "print($(median "${ps[@]}") / $tick)")"
    table_lines+=("$(printf '| %s | %s s, CPU %s s, server %.2f s, peak %s MiB | %s s, CPU %s s, server %.2f s, peak %s MiB | %.2f MiB | %.2fx | %.2fx |' \
        "$1" "$(median "${ow[@]}")" "$ocm" "$osm" "$(median "${om[@]}")" \
        "$(median "${pw[@]}")" "$pcm" "$psm" "$(median "${pm[@]}")" \
        "$(python3 -c "print($(stat -c %s "$4") / 1048576)")" \
        "$(python3 -c "print($ocm / max($pcm, 0.001))")" \
        "$(python3 -c "print(($ocm + $osm) / max($pcm + $psm, 0.001))")")")
}

check "one at a time" "$quill -f $work/one.quill -r" "bash $work/peer-one.sh" "$rows"
check "one batch" "$quill -f $work/batch.quill -r" "bash $work/peer-batch.sh" "$big"
check "single entry" "$quill -f $work/single.quill -r" "bash $work/peer-single.sh" 1
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs."
compare "one at a time, $rows rows" "$quill -f $work/one.quill -r" "bash $work/peer-one.sh" \
    "$work/one.sql"
compare "one batch, $big rows" "$quill -f $work/batch.quill -r" "bash $work/peer-batch.sh" \
    "$work/batch.sql"
compare "single entry, 2 x $big values" "$quill -f $work/single.quill -r" \
    "bash $work/peer-single.sh" "$work/single.sql"
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)."
echo
echo "| job | Quillmere | peer | statements | CPU ratio | CPU ratio with the server |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${table_lines[@]}"
