#!/usr/bin/env bash
# The 32-bit Windows build's tests inside the virtual machine of
# scripts/vm-run.sh, where scripts/test-windows.sh starts it: which Wine and
# which build run, each test program of build-win once, whole (a Wine start
# costs seconds under emulation, so not one per test case), then the
# end-to-end test of the installer. The programs run from the machine's
# memory: run from the 9p share, Wine's mapping of an .exe faults.
# Usage: test-windows-vm.sh OUT   (OUT: the shared folder, for the logs and
# the Wine prefix kept for the next run)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-gui.sh

out=$1
work=/tmp/navu-tests
suites=(app winlib hooks skin readme engine) # the installer's own windows first
say() { printf 'test-windows (vm): %s\n' "$*"; }

gui_pick_build || { say "Wine does not start here either: $gui_why"; exit 1; }
[[ $gui_build == build-win ]] || { say "32-bit Wine does not start: $gui_why"; exit 1; }
say "$(nproc) processors; $(wine --version); build-win's test programs:$(objdump -f build-win/bin/app_tests.exe | grep -o ' file format.*')"

mkdir -p "$work/bin"
cp build-win/bin/*.exe "$work/bin/"

# A new prefix costs minutes here: the first one is kept in OUT for the next
# runs of the same Wine, and each use below starts from a copy of it.
template=$work/template
saved="$out/wineprefix-$(wine --version | tr -c 'A-Za-z0-9.\n' _).tar"
make_template() {
  if [[ -f $saved ]]; then
    mkdir -p "$template" && tar -xf "$saved" -C "$template"
    return
  fi
  local started=$SECONDS
  gui_open_prefix "$template" unmanaged
  wineserver -k && wineserver -w # the registry is written as it ends
  say "a new Wine prefix in $((SECONDS - started)) s, kept for the next runs"
  rm -f "$out"/wineprefix-*.tar
  tar -cf "$saved.new" -C "$template" . && mv "$saved.new" "$saved"
}

gui_close_on_exit
gui_start_display "$work"
make_template
cp -a "$template" "$work/prefix"
gui_open_prefix "$work/prefix" unmanaged

# The engine's table that fails every file-system call of an installation in
# turn runs under 64-bit Wine on the host (scripts/test-windows.sh), on the
# same code: here, ten times slower, it would take minutes.
declare -A filter=([engine]='--gtest_filter=-FileCallTable.*')
failed=()
for suite in "${suites[@]}"; do
  started=$SECONDS
  log=$out/${suite}_tests.log
  if (cd "$work" && timeout 900 wine "bin/${suite}_tests.exe" "${filter[$suite]:---gtest_filter=*}") >"$log" 2>&1; then
    say "${suite}_tests: $(grep -a '^\[==========\]' "$log" | tail -1 | cut -c14-) $(grep -ac '^\[  SKIPPED \] [^0-9]' "$log" || true) skipped, in $((SECONDS - started)) s"
  else
    failed+=("${suite}_tests")
    say "${suite}_tests FAILED, in $((SECONDS - started)) s; its log:"
    grep -a -E '^\[  (FAILED|  OK  ) \]|Failure|error' "$log" | tail -40 || tail -40 "$log"
  fi
done
gui_close

# The end-to-end test makes its games and screenshots in memory too.
e2e=$work/e2e
mkdir -p "$e2e"
cp -a "$template" "$e2e/wineprefix"
if ! E2E_PREBUILT=1 E2E_OUT=$e2e GUI_WAIT_SCALE=${GUI_WAIT_SCALE:-8} bash tests/e2e/installer-e2e.sh; then
  failed+=(installer-e2e)
fi
rm -rf "$out/e2e"
mkdir -p "$out/e2e"
cp -r "$e2e/shots" "$e2e"/*.log "$out/e2e/" 2>/dev/null || true

if ((${#failed[@]})); then
  say "FAILED: ${failed[*]} (logs in the shared folder)"
  exit 1
fi
say "all passed"
