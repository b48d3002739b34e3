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

echo "office-across-test: 2. inside the root"
unshare -m /bin/sh -c '
    root=$1 top=$2 build=$3 jobs=$4
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount -t sysfs sys "$root/sys"
    mount -t tmpfs tmp "$root/tmp"
    mkdir -p "$root$top"
    mount --bind "$top" "$root$top"
    exec chroot "$root" /usr/bin/env -i LANG=C.UTF-8 HOME=/root \
        PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin \
        /bin/sh -c "cd \"$build\" && ctest -L office --output-on-failure -j $jobs --timeout 600"' \
    sh "$root" "$top" "$build" "$(nproc)" ||
    fail "the office tests failed inside the root (see above)"
echo "office-across-test: the office tests of this build passed against the root's LibreOffice," \
    "across the roots and inside it"
