#!/usr/bin/env bash
# Installs every package the project needs on a Debian machine (as root).
# Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build        # the native build
  zlib1g-dev libz-mingw-w64-dev  # zlib, for lodpatch and lodpatch.exe (linked statically)
  help2man dpkg-dev file bash-completion  # lodpatch's man page, its .deb (dpkg-shlibdeps) and completion test
  lintian                      # the Debian package checked as Debian checks its own
  googletest libbenchmark-dev  # tests and benchmarks
  nlohmann-json3-dev           # the tests parse lodpatch's JSON (the program does not use it)
  clang libclang-rt-14-dev     # libFuzzer targets and sanitizer runtimes
  clang-format                 # the sources' layout (scripts/check-format.sh)
  g++-mingw-w64-i686           # the Windows build
  zip unzip                    # the distribution's reproducible NaVU-<version>.zip, and its check
  wine wine32:i386 fonts-wine  # runs it; wine32 is the 32-bit half Win32 programs need
  g++-mingw-w64-x86-64-posix wine64  # the tests' stand-in where 32-bit programs cannot run
  xvfb xdotool imagemagick     # a display for Wine, driving and capturing its windows
  qemu-system-x86 busybox-static  # an emulated machine for the 32-bit build where 32-bit programs cannot run
  fonts-dejavu-extra fonts-linuxlibertine  # the letters of res/make-pictures.sh
  python3                      # the resources' check (res/check-resources.py) and pictures
  locales                      # cs_CZ.UTF-8: the installer runs as on a Czech Windows
)

# wine32 comes only from the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: adding the i386 architecture"
  dpkg --add-architecture i386
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A Czech Windows under Wine: the code page 1250 comes from the locale's name,
# and Wine maps file names through its character set, so the C library must
# have it. A minimal Debian has none but C.UTF-8.
if [[ $(LC_ALL=cs_CZ.UTF-8 locale charmap 2>/dev/null) != UTF-8 ]]; then
  echo "setup: making the locale cs_CZ.UTF-8"
  localedef -i cs_CZ -f UTF-8 cs_CZ.UTF-8
fi
