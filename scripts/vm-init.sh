#!/bin/sh
# The /init of the virtual machine's initramfs (busybox; see scripts/vm-run.sh).
# Mounts the host's root read-only and the shared folder read-write over
# virtio-9p, gives the programs the writable places they expect in memory,
# runs the command the host left in the shared folder, and powers off.
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
exec >/dev/console 2>&1
modprobe -a virtio_pci 9pnet_virtio 9p || echo "vm-init: the 9p modules did not load"

share=
cwd=/
for word in $(cat /proc/cmdline); do
  case $word in
    navu.share=*) share=${word#navu.share=} ;;
    navu.cwd=*) cwd=${word#navu.cwd=} ;;
  esac
done

# The 9p devices appear once virtio_pci has found them.
mount_9p() {
  for i in $(seq 50); do
    mount -t 9p -o "trans=virtio,version=9p2000.L,msize=1048576,$3" "$1" "$2" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "vm-init: cannot mount $1 on $2"
  return 1
}

root=/newroot

# A folder of the host's root in memory, writable; the folder the command runs
# in (a clone under /tmp or /root, say) stays the host's, seen through it.
writable_place() {
  case "$cwd/" in
    "$1"/*)
      mkdir -p /keep
      mount -o bind "$root$cwd" /keep
      mount -t tmpfs -o mode=1777 tmpfs "$root$1"
      mkdir -p "$root$cwd"
      mount -o bind /keep "$root$cwd"
      umount /keep
      ;;
    *) mount -t tmpfs -o mode=1777 tmpfs "$root$1" ;;
  esac
}
mkdir -p $root
mounted=false
if mount_9p hostroot $root ro,cache=loose; then
  mounted=true
  mount -t proc proc $root/proc
  mount -t sysfs sysfs $root/sys
  mount -t devtmpfs devtmpfs $root/dev
  mkdir -p $root/dev/pts $root/dev/shm
  ln -s /proc/self/fd $root/dev/fd # what udev would make; bash needs it for <(...)
  mount -t devpts devpts $root/dev/pts
  for dir in /dev/shm /tmp /run /var/tmp /var/lib/xkb /root; do
    writable_place "$dir"
  done
  mkdir -p "$root$share" 2>/dev/null # where the share lies in one of those
fi
if $mounted && mount_9p share "$root$share" cache=mmap; then
  # Through a pipe, as on the host's side: no program takes the console for
  # a terminal.
  {
    chroot $root /usr/bin/env -i HOME=/root LC_ALL=C.UTF-8 \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      /bin/bash "$share/.vm-command" </dev/null
    echo $? >"$root$share/.vm-rc"
  } 2>&1 | cat
  sync
fi
poweroff -f
