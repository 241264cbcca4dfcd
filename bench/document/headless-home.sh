# Sourced by the document benchmarks: runs headless, with a home and defaults of its own under
# the folder "$work" rather than the user's, in the C locale the program's text chain uses.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/home" XDG_STATE_HOME="$work/home/.local/state"
mkdir -p "$HOME"
chmod 700 "$HOME"
export LC_ALL=C
