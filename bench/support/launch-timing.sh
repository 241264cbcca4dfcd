# Shared by the launch benchmarks; source after scripts/lib/private-xvfb.sh.

# Milliseconds from the start of a program to its window titled TITLE; the program is stopped
# after. Usage: time_to_window TITLE PROGRAM [ARGS...]
time_to_window() {
    local title="$1"
    shift
    local start end pid
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 &
    pid=$!
    wait_for_window "$title" 60 >/dev/null
    end=$(date +%s%N)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo $(((end - start) / 1000000))
}

# The median of the numbers on standard input, one per line.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
