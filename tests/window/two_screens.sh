#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# Runs a window test on an X display of two screens side by side, each 1600 x 1200 pixels,
# at the pixel ratios given: Xorg with the dummy video driver, one RandR monitor per screen.
# Xvfb and Xephyr give Qt one screen only.
#
#   two_screens.sh PROGRAM FIRST_RATIO SECOND_RATIO

set -eu
program=$1
first=$2
second=$3

# Xorg with a configuration of the caller's choosing needs root.
if [ "$(id -u)" -ne 0 ]; then
    echo "two_screens.sh: Xorg with a configuration of its own runs only as root" >&2
    exit 77
fi

work=$(mktemp -d)
server=
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# No input devices of the machine: the pointer is XTEST's alone.
cat >"$work/xorg.conf" <<'CONF'
Section "ServerFlags"
    Option "DontVTSwitch" "true"
    Option "AllowMouseOpenFail" "true"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
EndSection
Section "Device"
    Identifier "card"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "card"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 3200 1200
    EndSubSection
EndSection
CONF
mkdir "$work/conf.d"

# A display number of its own, as the office fixture chooses one: servers looking for the
# first free display themselves race for the same one when the suite starts several.
for attempt in $(seq 0 49); do
    display=$((200 + ($$ * 13 + attempt * 7) % 100))
    [ -e "/tmp/.X$display-lock" ] && continue
    Xorg ":$display" -config "$work/xorg.conf" -configdir "$work/conf.d" -noreset \
        -nolisten tcp -novtswitch -sharevts -logfile "$work/xorg.log" \
        >"$work/xorg.out" 2>&1 &
    server=$!
    for _ in $(seq 1 100); do
        if DISPLAY=":$display" xrandr >/dev/null 2>&1; then
            break 2
        fi
        if ! kill -0 "$server" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=
done
if [ -z "$server" ]; then
    echo "two_screens.sh: Xorg did not start:" >&2
    cat "$work/xorg.out" "$work/xorg.log" >&2 2>/dev/null || true
    exit 1
fi
export DISPLAY=":$display"

# One output over both screens, so the pointer goes everywhere, split into two monitors.
output=$(xrandr | awk '/ connected/ { print $1; exit }')
xrandr --newmode 3200x1200 320.00 3200 3248 3280 3360 1200 1203 1213 1235 -hsync +vsync
xrandr --addmode "$output" 3200x1200
xrandr --output "$output" --mode 3200x1200
xrandr --setmonitor FIRST 1600/423x1200/317+0+0 "$output"
xrandr --setmonitor SECOND 1600/423x1200/317+1600+0 none

# Qt 6 takes fractional ratios as they are unless told otherwise; the rounding policy set
# through the environment would make Qt 6.8 warn that it came after the application was made.
QT_QPA_PLATFORM=xcb QT_SCREEN_SCALE_FACTORS="FIRST=$first;SECOND=$second" "$program"
