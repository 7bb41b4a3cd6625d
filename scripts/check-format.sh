#!/usr/bin/env bash
# Fails, naming the files, when a C++ source that git tracks is not laid out
# as clang-format lays it out with the project's .clang-format; changes
# nothing. The layout is that of clang-format 14 (Debian bookworm's): another
# version may break lines differently.
#   bash scripts/check-format.sh        # check
#   clang-format -i FILE...             # lay out the files it names
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')
# One complaint a file is enough to name it.
status=0
report=$(clang-format --style=file:.clang-format --dry-run --Werror --ferror-limit=1 "${sources[@]}" 2>&1) || status=$?
mapfile -t unformatted < <(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$report" | sort -u)
if ((status != 0 && ${#unformatted[@]} == 0)); then
  printf 'check-format: clang-format failed:\n%s\n' "$(sort -u <<<"$report" | head -5)" >&2
  exit 1
fi
if ((${#unformatted[@]})); then
  echo "check-format: not laid out as .clang-format says ($(clang-format --version | sed 's/.*version //')):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  echo "check-format: clang-format -i FILE... lays them out" >&2
  exit 1
fi
echo "check-format: ${#sources[@]} C++ sources laid out as .clang-format says"
