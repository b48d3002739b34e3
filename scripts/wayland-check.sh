#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# The window under Wayland: starts a headless compositor (weston) of its own and runs
# shown_picture_test of a build (build/ unless one is named) on Qt's Wayland platform, at a
# scale of 1 and of 2. The window must show, take a picture through the Open dialog and show it
# pixel for pixel, and Qt must warn of nothing. A headless compositor has no pointer or
# keyboard of its own, so input reaches the window only through Qt's test events: the pointer
# as a Wayland seat delivers it is not tried here.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
bash "$top/scripts/ensure-packages.sh" "$top/scripts/wayland-packages.txt"
test_program=$build/tests/window/shown_picture_test
[[ -x "$test_program" ]] || { echo "wayland-check: no $test_program: build first" >&2; exit 1; }

runtime=$(mktemp -d) # the compositor's socket lives here, private to this user
weston_pid=
cleanup() {
    [[ -z "$weston_pid" ]] || kill "$weston_pid" 2>/dev/null || true
    [[ -z "$weston_pid" ]] || wait "$weston_pid" 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime

status=0
for scale in 1 2; do
    socket=quillmark-check-$scale
    weston --backend=headless --socket="$socket" --scale="$scale" --width=1280 --height=1024 \
        --idle-time=0 >"$runtime/weston-$scale.log" 2>&1 &
    weston_pid=$!
    for _ in $(seq 100); do
        [[ -S "$runtime/$socket" ]] && break
        kill -0 "$weston_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [[ ! -S "$runtime/$socket" ]]; then
        echo "wayland-check: weston did not start within 10 s:" >&2
        cat "$runtime/weston-$scale.log" >&2
        exit 1
    fi
    echo "wayland-check: scale $scale"
    export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
    timeout 60 "$test_program" || status=1
    # The program itself, as the user starts it: it runs until stopped, saying nothing.
    said=$(timeout 3 "$build/app/quillmark" 2>&1 >/dev/null) && ended=0 || ended=$?
    if [[ $ended -ne 124 || -n "$said" ]]; then
        echo "wayland-check: quillmark ended with $ended instead of running, or said:" >&2
        echo "$said" >&2
        status=1
    fi
    kill "$weston_pid"
    wait "$weston_pid" 2>/dev/null || true
    weston_pid=
done
exit "$status"
