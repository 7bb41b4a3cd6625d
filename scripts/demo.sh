#!/usr/bin/env bash
# Makes a demo game with its translation patch and installs the translation
# into it with lodpatch, the way a player under Linux would.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target lodpatch make-demo

demo=build/demo
rm -rf "$demo"
build/bin/make-demo "$demo"
cd "$demo"
show() { iconv -f CP1250 -t UTF-8 game/Data/events.lod | grep -ao -m1 -e 'Welcome[^!]*!' -e 'Vítejte[^!]*!'; }
echo "before: $(show)"
../bin/lodpatch apply --game-dir game
echo "after:  $(show)"
