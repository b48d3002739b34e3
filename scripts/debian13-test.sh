#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# Runs the README's test command on Debian 13 (Qt 6.8, LibreOffice 25.2, GCC 14) in a root of
# its own: makes the root once per machine (debootstrap, kept in $QUILLMARK_DEBIAN13_ROOT,
# /var/lib/quillmark/debian13 unless set), clones the commit checked out here into it, runs
# `bash scripts/test.sh` there as root and then as an ordinary user, and then the Wayland
# check (scripts/wayland-check.sh) under a headless Wayland compositor. Root only: it makes
# mounts and enters the root with chroot.
#
# Inside, / is the root of a mount namespace of its own (bwrap, which the sandbox tests use,
# needs that) with /proc, /dev, /sys and a /tmp of its own; the namespace ends with the run, so
# nothing is left mounted on the machine. Every apt-get in the root takes the lock
# /tmp/apt-d13.lock of this machine, so that runs side by side do not meet in dpkg.
#
# QUILLMARK_DEBIAN13_NAME names the folder under /build in the root that takes the clone
# (quillmark unless set), so that several trees can be tested in one root at once.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
root=${QUILLMARK_DEBIAN13_ROOT:-/var/lib/quillmark/debian13}
name=${QUILLMARK_DEBIAN13_NAME:-quillmark}
mirror=${QUILLMARK_DEBIAN_MIRROR:-http://deb.debian.org/debian}
# Written once the root is whole: debootstrap done, the test user made.
marker=$root/etc/quillmark-debian13-root
user=quillmark
lock=/tmp/apt-d13.lock

fail() {
    echo "debian13-test: $*" >&2
    exit 1
}

[[ $(id -u) -eq 0 ]] ||
    fail "the Debian 13 root is made with debootstrap and entered with chroot, which takes root: run this as root (sudo bash scripts/debian13-test.sh)"
[[ "$name" =~ ^[A-Za-z0-9._-]+$ ]] || fail "QUILLMARK_DEBIAN13_NAME must be a plain folder name"
commit=$(git -C "$top" rev-parse HEAD) || fail "$top is not a git work tree"
bash "$top/scripts/ensure-packages.sh" "$top/scripts/debian13-host-packages.txt"
unshare -m true 2>/dev/null ||
    fail "this machine gives no mount namespace (unshare -m), in which the root is entered"

# Runs a command in the root with / a mount point of its own: in_root USER HOME COMMAND...,
# USER as uid:gid, or root:root. The root becomes the namespace's root by pivot_root, not by
# chroot alone: the kernel refuses a user namespace to a chrooted process, and bwrap as an
# ordinary user needs one.
in_root() {
    unshare -m /bin/sh -c '
        root=$1 user=$2 home=$3
        shift 3
        mount --bind "$root" "$root"
        mount -t proc proc "$root/proc"
        mount --rbind /dev "$root/dev"
        mount -t sysfs sys "$root/sys"
        mount -t tmpfs tmp "$root/tmp"
        cd "$root"
        pivot_root . mnt
        cd /
        /usr/bin/umount -l /mnt
        exec /usr/sbin/chroot --userspec="$user" --groups="${user#*:}" / /usr/bin/env -i \
            LANG=C.UTF-8 HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin \
            "$@"' sh "$root" "$@"
}

# Installs the Debian packages of lists of the tree that the root lacks, under the apt lock.
install_lists() {
    local missing=()
    for list in "$@"; do
        while read -r pkg; do
            [[ -z "$pkg" || "$pkg" == \#* ]] && continue
            status=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' "$pkg" \
                2>/dev/null || true)
            [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
        done <"$list"
    done
    [[ ${#missing[@]} -eq 0 ]] && return
    echo "debian13-test: installing in the root: ${missing[*]}"
    (
        flock 9
        in_root root:root /root /bin/sh -c 'apt-get update &&
            DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$@"' \
            sh "${missing[@]}"
    ) 9>"$lock"
}

make_root() {
    if [[ -x "$root/usr/bin/apt-get" && ! -e "$root/debootstrap" ]] &&
        grep -q '^13\.' "$root/etc/debian_version" 2>/dev/null; then
        echo "debian13-test: taking the Debian 13 root in $root, which debootstrap completed"
    else
        [[ ! -e "$root" ]] ||
            fail "$root holds something that is no complete Debian 13 root (an interrupted debootstrap?): remove it and run this again"
        local partial="$root.partial"
        rm -rf --one-file-system "$partial"
        mkdir -p "$(dirname "$root")"
        echo "debian13-test: making the Debian 13 root in $root (debootstrap, a few minutes)"
        # In a namespace of its own, so that what debootstrap mounts goes with it.
        unshare -m debootstrap --variant=minbase trixie "$partial" "$mirror" ||
            fail "debootstrap could not make a Debian 13 root from $mirror (see above)"
        mv "$partial" "$root"
    fi
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    if ! grep -q "^$user:" "$root/etc/passwd"; then
        chroot "$root" /usr/sbin/useradd --create-home --shell /bin/bash "$user"
    fi
    touch "$marker"
}

[[ -e "$marker" ]] || make_root
cp /etc/resolv.conf "$root/etc/resolv.conf"
install_lists "$top/scripts/packages.txt" "$top/scripts/wayland-packages.txt"

# The commit checked out here, cloned afresh as the one who submits it would.
work=$root/build/$name
rm -rf --one-file-system "$work"
mkdir -p "$root/build"
git -c safe.directory="$top" clone --quiet --no-checkout "$top" "$work"
git -c safe.directory="$top" -C "$work" fetch --quiet "$top" HEAD
git -C "$work" checkout --quiet --detach "$commit"
echo "debian13-test: testing $commit in $work"

status=0
in_root root:root /root /bin/sh -c "cd /build/$name && CI=true bash scripts/test.sh" ||
    status=$?
if [[ $status -ne 0 ]]; then
    fail "the test command failed on Debian 13 as root (exit $status)"
fi
# The same tree and build again as an ordinary user: nothing is left to build, so this costs
# only the tests.
uid=$(chroot "$root" id -u "$user")
gid=$(chroot "$root" id -g "$user")
chown -R "$uid:$gid" "$work"
in_root "$uid:$gid" "/home/$user" /usr/bin/env USER="$user" LOGNAME="$user" \
    /bin/sh -c "cd /build/$name && CI=true bash scripts/test.sh" || status=$?
if [[ $status -ne 0 ]]; then
    fail "the test command failed on Debian 13 as user $user (exit $status)"
fi
in_root "$uid:$gid" "/home/$user" /bin/sh -c "cd /build/$name && bash scripts/wayland-check.sh" ||
    status=$?
if [[ $status -ne 0 ]]; then
    fail "the window failed under Wayland on Debian 13 (exit $status)"
fi
echo "debian13-test: the test command passed on Debian 13 as root and as user $user, and the Wayland check"
