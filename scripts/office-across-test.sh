#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# Runs the office tests of a build made on this machine (Debian 12: its office module compiled
# against LibreOffice 7.4) against the LibreOffice 25.2 of the Debian 13 root, the two ways a
# user meets a newer office than the one Quillmark was built with:
#
# 1. across the roots: the tests and the module run here, with this machine's UNO runtime,
#    and every test office runs in the root (QUILLMARK_TEST_OFFICE_ROOT), sharing this
#    machine's /tmp, where the pipes are, as a LibreOffice installed from its own packages
#    beside the distribution's. An office in another root is out of the export's reach unless
#    it accepts the pipe itself, so the tests that find and ask the user's office are left out
#    here: the root's office is plainly not this program's to start or ask.
# 2. inside the root, as after an upgrade of the system while the program stays: the build's
#    module loads 25.2's UNO runtime there and talks to a 25.2 office. The tree is mounted in
#    the root at its own path, since the build names its files by absolute paths.
# 3. the other way round, where the root holds a build of its own (the one
#    scripts/debian13-test.sh made, /build/$QUILLMARK_DEBIAN13_NAME/build, quillmark unless
#    set): its tests and module (built against 25.2) run in the root, and every test office is
#    this machine's LibreOffice 7.4, through this machine's / mounted at /host in the root.
#
#   bash scripts/office-across-test.sh [BUILD]
#
# BUILD is the build folder of this tree that scripts/test.sh made (build unless given); the
# root is the one scripts/debian13-test.sh makes ($QUILLMARK_DEBIAN13_ROOT,
# /var/lib/quillmark/debian13 unless set), with the packages of scripts/packages.txt. Root
# only: it makes mounts and enters the root with chroot, in mount namespaces that end with
# the run.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
root=${QUILLMARK_DEBIAN13_ROOT:-/var/lib/quillmark/debian13}
inner=/build/${QUILLMARK_DEBIAN13_NAME:-quillmark}/build
# The tests that find the user's running office and ask it to accept the pipe.
asking='^SpreadsheetExport\.AsksTheUsersRunningOffice|^SeveralOffices\.|^export_office_test$'

fail() {
    echo "office-across-test: $*" >&2
    exit 1
}

[[ $(id -u) -eq 0 ]] || fail "the root is entered with chroot, which takes root: run this as root"
[[ -f "$build/CTestTestfile.cmake" ]] || fail "$build holds no build: run scripts/test.sh first"
[[ "$build" == "$top"/* ]] || fail "the build folder must lie inside the tree $top"
grep -q '^13\.' "$root/etc/debian_version" 2>/dev/null ||
    fail "$root holds no Debian 13 root: run scripts/debian13-test.sh first, which makes it"
[[ -x "$root/usr/lib/libreoffice/program/soffice" && -x "$root/usr/bin/ctest" ]] ||
    fail "the root lacks LibreOffice or CMake: run scripts/debian13-test.sh first, which installs scripts/packages.txt there"
version() {
    dpkg-query --admindir="$1/var/lib/dpkg" -W -f='${Version}' libreoffice-core 2>/dev/null || true
}
echo "office-across-test: the office tests of $build (LibreOffice $(version /)) against the" \
    "LibreOffice $(version "$root") of $root"

echo "office-across-test: 1. across the roots"
(cd "$build" && QUILLMARK_TEST_OFFICE_ROOT="$root" \
    ctest -L office -E "$asking" --output-on-failure -j "$(nproc)" --timeout 600) ||
    fail "the office tests failed with the root's offices across the roots (see above)"

# Runs a command in the root: in_root [--host] COMMAND; with --host, this machine's / is at
# /host in the root. The root becomes the mount namespace's root by pivot_root, as in
# scripts/debian13-test.sh: the kernel refuses a new namespace to a chrooted process, and the
# sandboxed test offices (bwrap) need one.
in_root() {
    local host=false
    if [[ $1 == --host ]]; then
        host=true
        shift
    fi
    unshare -m /bin/sh -c '
        root=$1 top=$2 host=$3
        shift 3
        mount --bind "$root" "$root"
        mount -t proc proc "$root/proc"
        mount --rbind /dev "$root/dev"
        mount -t sysfs sys "$root/sys"
        mount -t tmpfs tmp "$root/tmp"
        mkdir -p "$root$top"
        mount --bind "$top" "$root$top"
        if [ "$host" = true ]; then
            mkdir -p "$root/host"
            mount --bind / "$root/host"
        fi
        cd "$root"
        pivot_root . mnt
        cd /
        /usr/bin/umount -l /mnt
        exec /usr/sbin/chroot / /usr/bin/env -i LANG=C.UTF-8 HOME=/root \
            PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin "$@"' \
        sh "$root" "$top" "$host" "$@"
}

echo "office-across-test: 2. inside the root"
in_root /bin/sh -c "cd '$build' && ctest -L office --output-on-failure -j $(nproc) --timeout 600" ||
    fail "the office tests failed inside the root (see above)"

if [[ -f "$root$inner/CTestTestfile.cmake" ]]; then
    echo "office-across-test: 3. the root's build $inner against this machine's offices"
    status=0
    # The offices of this machine take their profiles at the path the root's build names:
    # what the run makes of that path here goes with it.
    made=
    [[ -e "$inner" ]] || made=yes
    in_root --host /bin/sh -c "cd '$inner' && QUILLMARK_TEST_OFFICE_ROOT=/host \
        ctest -L office -E '$asking' --output-on-failure -j $(nproc) --timeout 600" ||
        status=$?
    if [[ -n "$made" ]]; then
        rmdir -p --ignore-fail-on-non-empty "$inner/test-offices" 2>/dev/null || true
    fi
    [[ $status -eq 0 ]] ||
        fail "the office tests of the root's build failed against this machine's offices (see above)"
else
    echo "office-across-test: 3. left out: the root holds no build at $inner (scripts/debian13-test.sh makes it)"
fi
echo "office-across-test: the office tests passed between this machine's LibreOffice and the root's"
