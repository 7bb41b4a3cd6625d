#!/bin/sh
# Builds bench_apply in Release in build-bench/ and runs it. Arguments go to
# bench_apply, e.g. --benchmark_filter=apply_names or --benchmark_out=FILE.
# "run.sh loop [ROUNDS]" builds and runs bench_loop instead: the translator's
# extract and build beside copies of the same bytes (about a minute).
# It takes about four minutes. The fixtures (one shape at a time, under
# 1.8 GiB) go under build-bench/ unless LODPATCH_BENCH_DIR names another folder.
set -eu
cd "$(dirname "$0")/.."

generator=""
if [ ! -f build-bench/CMakeCache.txt ] && command -v ninja >/dev/null 2>&1; then
    generator="-G Ninja"
fi
# shellcheck disable=SC2086 # the generator is two words or none
cmake -S . -B build-bench $generator -DCMAKE_BUILD_TYPE=Release -DLODPATCH_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
if [ "${1-}" = loop ]; then
    shift
    cmake --build build-bench --target bench_loop
    exec build-bench/bin/bench_loop "$@"
fi
cmake --build build-bench --target bench_apply
exec build-bench/bin/bench_apply "$@"
