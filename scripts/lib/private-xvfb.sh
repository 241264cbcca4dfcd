# Sourced by the scripts that show Quillmere on a private X server.
#   start_private_xvfb        starts Xvfb on a display it picks; sets DISPLAY and XVFB_PID
#   stop_private_xvfb         stops it again
#   use_private_home DIR      points HOME and the XDG folders into DIR
#   wait_for_window TITLE S   prints the id of the first visible window whose title matches,
#                             polling every 10 ms for up to S seconds; fails when none comes

start_private_xvfb() {
    # The server picks a display no one holds (lock files and abstract sockets alike) and
    # writes its number once it accepts connections; its own process proves the display ours.
    local out n tries
    out="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$out" >/dev/null 2>&1 &
    XVFB_PID=$!
    for tries in $(seq 300); do
        # A whole line: the number is written out.
        if read -r n <"$out"; then
            rm -f "$out"
            if kill -0 "$XVFB_PID" 2>/dev/null; then
                export DISPLAY=":$n"
                return 0
            fi
            break
        fi
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.05
    done
    rm -f "$out"
    stop_private_xvfb
    echo "no private X display" >&2
    return 1
}

stop_private_xvfb() {
    if [[ -n "${XVFB_PID:-}" ]]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
    fi
}

use_private_home() {
    export HOME="$1" XDG_CONFIG_HOME="$1/.config" XDG_DATA_HOME="$1/.local/share"
    export XDG_STATE_HOME="$1/.local/state" XDG_RUNTIME_DIR="$1"
    mkdir -p "$HOME"
    chmod 700 "$HOME"
    # The start-up reachability test stays on this machine.
    export QUILL_CONNECTIVITY_HOST=127.0.0.1
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM
}

wait_for_window() {
    local title="$1" seconds="$2" id
    local deadline=$((SECONDS + seconds))
    while ((SECONDS <= deadline)); do
        id="$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1 || true)"
        if [[ -n "$id" ]]; then
            echo "$id"
            return 0
        fi
        sleep 0.01
    done
    return 1
}
