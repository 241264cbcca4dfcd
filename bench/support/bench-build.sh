# Sourced by the bench scripts: configures the Release benchmark folder "$build" from the
# source tree "$root" and builds the given targets, JOBS at a time.
# Usage: bench_build JOBS TARGET...
bench_build() {
    local jobs="$1"
    shift
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILL_BUILD_TESTS=OFF \
        -DQUILL_BUILD_BENCH=ON >/dev/null
    cmake --build "$build" -j"$jobs" --target "$@" >/dev/null
}
