#!/usr/bin/env bash
# Runs a command in a virtual machine whose kernel runs 32-bit programs, for
# machines whose own kernel refuses them. The machine is QEMU emulating an
# x86-64 PC in software (no KVM needed) with Debian's own kernel; its root is
# this machine's root, read-only, so it has the same programs (wine32 too) and
# the same build trees. SHARE, a folder of this machine, is the one place it
# writes to (at the same path); /tmp, /run and $HOME are in the machine's
# memory. The command's output goes to ours; its exit status is ours.
#   vm-run.sh SHARE COMMAND [ARGS...]      (runs in the current folder)
# The kernel and the initramfs are made on first use (a download of one
# Debian package, ~70 MB) and kept in NAVU_VM_CACHE (default
# /var/cache/navu-vm) for later runs. NAVU_VM_MEMORY (MiB, default 6144)
# and NAVU_VM_TIMEOUT (seconds, default 3600) bound the machine.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cache=${NAVU_VM_CACHE:-/var/cache/navu-vm}

# The package of Debian's current kernel, per the package lists.
vm_kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null | awk '$1 == "Depends:" && $2 ~ /^linux-image-/ { print $2; exit }'
}

# Prints the folder of the cached kernel, making it first if there is none:
# the kernel of Debian's linux-image-amd64 and the modules the initramfs needs.
vm_kernel() {
  local found package work file
  found=$(find "$cache" -mindepth 2 -maxdepth 2 -name vmlinuz -printf '%h\n' 2>/dev/null | sort -V | tail -1)
  if [[ -n $found ]]; then
    printf '%s\n' "$found"
    return
  fi
  package=$(vm_kernel_package)
  [[ -n $package ]] || { apt-get update -qq && package=$(vm_kernel_package); }
  [[ -n $package ]] || { echo "vm-run: no kernel package found (apt-get update?)" >&2; return 1; }
  echo "vm-run: making the machine's kernel from $package (once, into $cache)" >&2
  mkdir -p "$cache"
  work=$(mktemp -d "$cache/.new.XXXXXX")
  (cd "$work" && apt-get -qq -o APT::Sandbox::User=root download "$package")
  dpkg-deb -x "$work"/*.deb "$work/deb"
  local version=${package#linux-image-}
  mkdir -p "$work/kernel/modules/lib/modules/$version"
  cp "$work/deb/boot/vmlinuz-$version" "$work/kernel/vmlinuz"
  for file in $(cd "$work/deb/lib/modules/$version" && find kernel/drivers/virtio kernel/net/9p \
    kernel/fs/9p kernel/fs/netfs kernel/fs/fscache -name '*.ko'); do
    mkdir -p "$work/kernel/modules/lib/modules/$version/${file%/*}"
    cp "$work/deb/lib/modules/$version/$file" "$work/kernel/modules/lib/modules/$version/$file"
  done
  busybox depmod -b "$work/kernel/modules" "$version"
  mv -T "$work/kernel" "$cache/$version" 2>/dev/null || true # another run may have made it meanwhile
  rm -rf "$work"
  printf '%s\n' "$cache/$version"
}

# Prints the initramfs for the kernel in folder $1, made on first use: busybox,
# the modules, and scripts/vm-init.sh as /init.
vm_initramfs() {
  local kernel=$1 image work applet
  image="$kernel/initrd-$(cat "$here/vm-init.sh" /bin/busybox | sha256sum | cut -c1-16).img"
  if [[ ! -f $image ]]; then
    work=$(mktemp -d "$cache/.new.XXXXXX")
    mkdir -p "$work/root/bin" "$work/root/proc" "$work/root/sys" "$work/root/dev"
    cp -a "$kernel/modules/lib" "$work/root/"
    cp /bin/busybox "$work/root/bin/"
    for applet in $(busybox --list); do
      [[ $applet == busybox ]] || ln -s busybox "$work/root/bin/$applet"
    done
    install -m 755 "$here/vm-init.sh" "$work/root/init"
    (cd "$work/root" && find . | busybox cpio -o -H newc 2>/dev/null | gzip -1) >"$work/initrd.img"
    mv -f "$work/initrd.img" "$image"
    rm -rf "$work"
  fi
  printf '%s\n' "$image"
}

(($# >= 2)) || { echo "usage: vm-run.sh SHARE COMMAND [ARGS...]" >&2; exit 2; }
share=$(realpath "$1")
shift
[[ $share =~ ^[A-Za-z0-9/._-]+$ ]] || { echo "vm-run: the shared folder's path must be plain: $share" >&2; exit 2; }
[[ $PWD =~ ^[A-Za-z0-9/._-]+$ ]] || { echo "vm-run: the current folder's path must be plain: $PWD" >&2; exit 2; }

kernel=$(vm_kernel)
initrd=$(vm_initramfs "$kernel")
rm -f "$share/.vm-rc"
printf 'cd %q && exec' "$PWD" >"$share/.vm-command"
printf ' %q' "$@" >>"$share/.vm-command"
echo >>"$share/.vm-command"

# -cpu max,-smap: with SMAP, QEMU 7.2's 32-bit iret oopses the guest's kernel.
# multidevs=remap: the root spans several file systems, whose inode numbers
# would otherwise collide (Wine then cannot load ntdll.so).
timeout "${NAVU_VM_TIMEOUT:-3600}" qemu-system-x86_64 \
  -machine q35 -accel tcg,thread=multi -cpu max,-smap -smp "$(nproc)" -m "${NAVU_VM_MEMORY:-6144}" \
  -display none -vga none -serial stdio -monitor none -no-reboot -nic none \
  -kernel "$kernel/vmlinuz" -initrd "$initrd" \
  -append "console=ttyS0 quiet loglevel=1 panic=-1 navu.share=$share navu.cwd=$PWD" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$share,mount_tag=share,security_model=none,multidevs=remap" \
  </dev/null || true

[[ -f $share/.vm-rc ]] || { echo "vm-run: the machine stopped before the command ended" >&2; exit 1; }
exit "$(<"$share/.vm-rc")"
