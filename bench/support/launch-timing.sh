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

# The defaults of the home (set by use_private_home) ask for no log window at start-up: with
# no window manager it would lie over the document window, which would then never be fully
# on the screen. The store is a CBOR map of key to value.
ask_for_no_log_window() {
    mkdir -p "$HOME/.config/Quillmere"
    python3 -c 'import sys
key, value = b"WKL Pref Key Show Log Window At Startup", b"NO"
sys.stdout.buffer.write(bytes([0xA1, 0x78, len(key)]) + key + bytes([0x60 + len(value)]) + value)' \
        >"$HOME/.config/Quillmere/Quillmere.defaults"
}

# The median of the numbers on standard input, one per line.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# "milliseconds cpu-milliseconds peak-KiB" from the start of a program to the first full paint
# of its document window: the line the program writes, when QUILL_REPORT_FIRST_PAINT is set,
# once its canvas is drawn and on the screen. CPU time and peak memory are the program's own
# up to then. With SHOT set, the window is captured to that file right after the line.
# The program is stopped after. Usage: time_to_first_paint TITLE PROGRAM [ARGS...]
time_to_first_paint() {
    local title="$1"
    shift
    local start end pid line ticks peak fifo painted=0
    fifo="$(mktemp -u)"
    mkfifo "$fifo"
    exec {paint_fd}<>"$fifo" # read and write, so neither side blocks on opening
    start=$(date +%s%N)
    QUILL_REPORT_FIRST_PAINT=1 "$@" >/dev/null 2>"$fifo" &
    pid=$!
    while IFS= read -r -t 120 -u "$paint_fd" line; do
        if [[ "$line" == *":firstFullPaint:"* ]]; then
            painted=1
            break
        fi
    done
    end=$(date +%s%N)
    if ((!painted)); then
        kill "$pid" 2>/dev/null || true
        echo "no first full paint from $*" >&2
        return 1
    fi
    ticks="$(awk '{ print $14 + $15 }' "/proc/$pid/stat")"
    peak="$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")"
    if [[ -n "${SHOT:-}" ]]; then
        import -silent -window "$(wait_for_window "$title" 10)" "$SHOT" 2>/dev/null || true
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    exec {paint_fd}<&-
    rm -f "$fifo"
    echo "$(((end - start) / 1000000)) $((ticks * 1000 / $(getconf CLK_TCK))) $peak"
}
