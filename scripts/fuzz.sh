#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for
# FUZZ_SECONDS (30 by default). Fails when a target finds a crash; the input is
# left in build-fuzz/artifacts/<target>/. The corpus grows in build-fuzz/corpus
# from run to run; the seeds are rewritten by the build.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
seconds="${FUZZ_SECONDS:-30}"
targets=(fuzz_patch_reader fuzz_lod_reader fuzz_picture_decoders)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DLODPATCH_FUZZ=ON
cmake --build "$build" --target fuzz_seeds "${targets[@]}"

export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
failed=()
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    artifacts="$build/artifacts/$target"
    mkdir -p "$corpus" "$artifacts"
    echo "== $target for ${seconds}s"
    # New inputs go to the first folder; the seeds are only read.
    if ! "$build/bin/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$corpus" "$build/seeds/$target"; then
        failed+=("$target")
    fi
done

if ((${#failed[@]})); then
    echo "fuzz.sh: crash found by ${failed[*]}; inputs in $build/artifacts" >&2
    exit 1
fi
echo "fuzz.sh: no crash"
