# A bare Debian 12, as a new user's machine starts: debootstrap's minimal system, nothing else. Sourced
# (bash) after env.sh, by scripts/test-package and scripts/test-bare.
#
#   bare_system DIR        a bare Debian 12 in DIR, unpacked from build-bare/bookworm-minbase.tar
#                          (made by debootstrap --variant=minbase the first time, about a minute, from
#                          ZANBREL_DEBIAN_MIRROR, default http://deb.debian.org/debian)
#   in_system DIR CMD...   CMD in the system in DIR as root, with a clean environment, a /proc and
#                          pseudo-terminals of its own, mounted in a mount namespace of this call
#                          alone: nothing stays mounted when it ends. With ZANBREL_IN_SYSTEM_CHROOT=0
#                          CMD runs on this machine instead, with the mounts in place (autopkgtest's
#                          chroot runner goes into DIR itself). With ZANBREL_IN_SYSTEM_PIDS=1 the
#                          processes are its own too (a PID namespace, its /proc showing only them, all
#                          of them ended when CMD ends), as on a machine of its own; otherwise its /proc
#                          is the machine's, whose processes hold terminals of the same numbers as its
#                          own devpts gives out

ZANBREL_BARE_CACHE=$ZANBREL_TOP/build-bare

bare_system() {
  local tarball=$ZANBREL_BARE_CACHE/bookworm-minbase.tar
  local mirror=${ZANBREL_DEBIAN_MIRROR:-http://deb.debian.org/debian}
  if [ ! -f "$tarball" ]; then
    echo "Making a bare Debian 12 (debootstrap --variant=minbase, about a minute), kept in $tarball"
    mkdir -p "$ZANBREL_BARE_CACHE"
    local boot
    boot=$(mktemp -d "$ZANBREL_BARE_CACHE/bootstrap.XXXXXX")
    if ! debootstrap --variant=minbase bookworm "$boot/root" "$mirror" >"$boot/debootstrap.log" 2>&1; then
      tail -20 "$boot/debootstrap.log" >&2
      rm -rf --one-file-system "$boot"
      echo "FAIL: debootstrap (see above)" >&2
      exit 1
    fi
    tar -C "$boot/root" -cf "$tarball.part" . && mv "$tarball.part" "$tarball"
    rm -rf --one-file-system "$boot"
  fi
  mkdir -p "$1"
  tar -C "$1" -xf "$tarball"
  cp /etc/resolv.conf "$1/etc/resolv.conf"
}

in_system() {
  local root=$1 pids=()
  shift
  [ "${ZANBREL_IN_SYSTEM_PIDS:-}" = 1 ] && pids=(--pid --fork --kill-child)
  unshare --mount --propagation private "${pids[@]}" -- /bin/sh -euc '
    root=$1
    shift
    # DIR a mount of its own, as a system'"'"'s root is: a chroot in it can then make a mount namespace
    # of its own (unshare --propagation changes the root mount'"'"'s).
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
    mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
    if [ "${ZANBREL_IN_SYSTEM_CHROOT:-1}" = 0 ]; then exec "$@"; fi
    exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
      DEBIAN_FRONTEND=noninteractive "$@"' sh "$root" "$@"
}
