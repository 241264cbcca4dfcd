#!/usr/bin/env bash
# Times the headless run against a shell pipeline doing the same job, and the start-up of a
# trivial document.
#   (a) 200 local HTML pages of 100 KB → text between <h1 class="name"> and </h1> → a CSV,
#       against grep -o per page appended to a CSV; both must give the same rows.
#   (b) a trivial document (one small page → a results box): median wall time and peak memory.
# Usage: bench/document/run-end-to-end.sh [pages] [kilobytes per page]
# Builds a Release folder build-bench/ (QUILL_BENCH_BUILD overrides it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${QUILL_BENCH_BUILD:-$root/build-bench}"
pages="${1:-200}"
kilobytes="${2:-100}"

if ! command -v hyperfine >/dev/null; then
    sudo_cmd=()
    [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get install -y -q hyperfine
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILL_BUILD_TESTS=OFF \
    -DQUILL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j3 --target Quillmere quill_make_bench_documents

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bench/document/quill_make_bench_documents" "$work" "$pages" "$kilobytes"

# Headless, and with defaults of its own rather than the user's.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/home"
mkdir -p "$HOME"
chmod 700 "$HOME"
quill="$build/bin/Quillmere"

cat >"$work/pipeline.sh" <<PIPE
: >"$work/out/shell.csv"
for page in "$work"/pages/*.html; do
    grep -o '<h1 class="name">[^<]*</h1>' "\$page" | sed -e 's/^<h1 class="name">//' -e 's|</h1>\$||' >>"$work/out/shell.csv"
done
PIPE

"$quill" -f "$work/end-to-end.quill" -r
LC_ALL=C bash "$work/pipeline.sh"
if ! cmp -s "$work/out/pages.csv" "$work/out/shell.csv"; then
    echo "The two CSV files differ:" >&2
    diff "$work/out/pages.csv" "$work/out/shell.csv" | head >&2
    exit 1
fi
echo "Both wrote $(wc -l <"$work/out/pages.csv") identical rows."

hyperfine --warmup 2 --runs 10 \
    -n "Quillmere document" "$quill -f $work/end-to-end.quill -r" \
    -n "grep pipeline" "LC_ALL=C bash $work/pipeline.sh"

hyperfine --warmup 3 --runs 20 --export-json "$work/startup.json" \
    -n "Quillmere start-up (trivial document)" "$quill -f $work/startup.quill -r"
median="$(grep -o '"median": *[0-9.e+-]*' "$work/startup.json" | head -n 1 | sed 's/.*: *//')"
echo "Start-up median: $(awk -v s="$median" 'BEGIN { printf "%.1f ms", s * 1000 }')"
/usr/bin/time -v "$quill" -f "$work/startup.quill" -r 2>&1 | grep -E "Maximum resident set size|Elapsed"
