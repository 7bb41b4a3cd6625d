#!/usr/bin/env bash
# Runs every test: the sources' layout, the native suite, the engine suite of
# the Windows build under Wine, the README's translator section as a script,
# the engine suite again under AddressSanitizer
# and UndefinedBehaviorSanitizer, and each fuzzer briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# The C++ sources' layout (.clang-format), first since it takes a second.
bash scripts/check-format.sh

jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure

bash scripts/test-windows.sh
# The README's translator section, word for word, down to the zip.
bash tests/translator-walkthrough.sh build

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DLODPATCH_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure

FUZZ_SECONDS="${FUZZ_SECONDS:-20}" bash scripts/fuzz.sh
