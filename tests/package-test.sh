#!/usr/bin/env bash
# Makes the Debian package of lodpatch from a built tree and checks it as a
# player's apt would see it: the files it installs, its control fields, the
# version lodpatch reports and the sections of its man page; then lintian.
#   package-test.sh BUILD_DIR PROJECT_VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package-test: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/lodpatch_"$version"_*.deb)
[[ -f ${debs[0]} ]] || fail "no lodpatch_${version}_*.deb in $(ls "$work")"
deb=${debs[0]}

# Exactly these files, nothing else of the tree.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort)
expected=$(printf '%s\n' ./usr/bin/lodpatch ./usr/share/bash-completion/completions/lodpatch \
  ./usr/share/doc/lodpatch/changelog.gz ./usr/share/doc/lodpatch/copyright ./usr/share/man/man1/lodpatch.1.gz | sort)
[[ $files == "$expected" ]] || fail "the package holds:"$'\n'"$files"$'\n'"wanted:"$'\n'"$expected"

info=$(dpkg-deb -I "$deb")
grep -qx ' Package: lodpatch' <<<"$info" || fail "no Package: lodpatch"$'\n'"$info"
grep -qx " Version: $version" <<<"$info" || fail "no Version: $version"$'\n'"$info"
depends=$(grep '^ Depends:' <<<"$info") || fail "no Depends"$'\n'"$info"
for library in libc6 zlib1g; do
  grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done

# The program in the package, its version and its man page.
dpkg-deb -x "$deb" "$work/root"
first=$("$work/root/usr/bin/lodpatch" --version | head -1)
[[ $first == "lodpatch (NaVU Installer) $version" ]] || fail "--version says \"$first\""
page=$(gzip -dc "$work/root/usr/share/man/man1/lodpatch.1.gz")
for wanted in '^\.TH LODPATCH "1"' '^\.SS pack' '^\.SS apply' 'NaVU team' '^\.B 130$' '^\.B WINEPREFIX$' \
  '^\.B DATA/\$\$\$temp\.lod$' '^\.B BACKUP/lodpatch\\-backup\.txt$'; do
  grep -q "$wanted" <<<"$page" || fail "the man page lacks $wanted"
done
# The exit statuses in order, as a reader looks one up.
statuses=$(sed -n '/^\.SH "EXIT STATUS"/,/^\.SH/s/^\.B \([0-9]\+\)$/\1/p' <<<"$page" | tr '\n' ' ')
[[ $statuses == "0 1 2 129 130 143 " ]] || fail "the man page's exit statuses are not 0 1 2 129 130 143 in order: $statuses"
sections=$(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' <<<"$page" | tr '\n' ,)
for wanted in NAME SYNOPSIS DESCRIPTION OPTIONS COMMANDS 'EXIT STATUS' ENVIRONMENT FILES EXAMPLES 'SEE ALSO'; do
  [[ ,$sections == *",$wanted,"* ]] || fail "the man page has no $wanted section: $sections"
done
# Only what the package installs may be pointed to.
! grep -qi readme <<<"$page" || fail "the man page points to a README the package does not install"

# What a translator looks for in apt's listing.
description=$(dpkg-deb -f "$deb" Description)
for wanted in pictures sprites fonts; do
  grep -q "\b$wanted\b" <<<"$description" || fail "the description does not name $wanted: $description"
done
# Hardened as dpkg-buildflags hardens Debian's packages: lintian checks the
# fortified functions, relro and PIE; the stack protector shows as its check.
symbols=$(readelf --dyn-syms -W "$work/root/usr/bin/lodpatch")
grep -q '__stack_chk_fail' <<<"$symbols" || fail "lodpatch is built without -fstack-protector-strong"

# Debian's own check of the package, warnings and pedantic notes included.
lintian --pedantic --fail-on error,warning,pedantic "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; fail "lintian finds fault with the package"; }
echo "package-test: $(basename "$deb") holds lodpatch $version, its man page, completion, changelog and copyright; lintian --pedantic finds nothing; $depends"
