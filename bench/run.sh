#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# Measures the program against the floor programs, side by side in one run, under its own
# Xvfb: CPU per pointer move during capture, start to mapped window, picture decode and load
# times (to the first pixels and to the whole picture, against the decoders alone and against
# g3data, a peer digitizer), the longest stall of the window during a load, memory, and the
# export against a local office. Prints one table.
#
#   bash bench/run.sh            (BENCH_DISPLAY=:N picks the display, BENCH_ROUNDS the rounds
#                                 of the loads, BENCH_MOVE_ROUNDS those of moves and start-up)
#   BENCH_QUICK=1 bash bench/run.sh   only the pointer moves and the start-up, for quick turns
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$top/scripts/ensure-packages.sh"
bash "$top/scripts/ensure-packages.sh" "$top/bench/packages.txt"

build="$top/build"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARK_BENCH=ON >/dev/null
cmake --build "$build" -j "${BENCH_JOBS:-$(nproc)}" --target quillmark floor_window driver decode_time \
    decode_floor make_pictures move_cost export_cost >/dev/null
app="$build/app/quillmark"
floor="$build/bench/floor_window"
driver="$build/bench/driver"
# Five rounds of each load, as the loads swing from round to round.
rounds=${BENCH_ROUNDS:-5}
# Moves and start-ups swing most from round to round on a shared machine: more rounds.
move_rounds=${BENCH_MOVE_ROUNDS:-5}

# Pictures are made here once and kept; the dialog gets their names typed key by key.
pictures=${QUILLMARK_BENCH_PICTURES:-/tmp/quillmark-bench}
mkdir -p "$pictures"
declare -A kinds=(
    [chart-1000x700.png]="1000 700 colour"
    [a4-4960x7016-grey.jpg]="4960 7016 grey"
    [a4-4960x7016-colour.jpg]="4960 7016 colour"
    [photo-6000x4000.jpg]="6000 4000 colour"
    [photo-12000x9000.jpg]="12000 9000 colour"
    [page-7016x9921-grey.jpg]="7016 9921 grey"
    [photo-12000x9000.png]="12000 9000 colour"
)
order=(chart-1000x700.png a4-4960x7016-grey.jpg a4-4960x7016-colour.jpg photo-6000x4000.jpg
       photo-12000x9000.jpg page-7016x9921-grey.jpg photo-12000x9000.png)
quick=${BENCH_QUICK:-}
[[ -n "$quick" ]] && order=(chart-1000x700.png)
for name in "${order[@]}"; do
    if [[ ! -s "$pictures/$name" ]]; then
        echo "making $name" >&2
        # shellcheck disable=SC2086
        QT_QPA_PLATFORM=offscreen "$build/bench/make_pictures" "$pictures/$name" ${kinds[$name]}
    fi
done

# An X server of our own, on the first free display unless one is named.
display=${BENCH_DISPLAY:-}
if [[ -z "$display" ]]; then
    for n in $(seq 90 130); do
        if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
            display=":$n"
            break
        fi
    done
fi
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    [[ -e /tmp/.X11-unix/X${display#:} ]] && break
    sleep 0.05
done
export DISPLAY=$display
runtime=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
unset QT_QPA_PLATFORM QT_SCALE_FACTOR

# The program starts in the pictures' folder, as when the user opens it beside them: the open
# dialog keeps watching the folders it has shown, and a folder that others write into all the
# time (a build's, /tmp) would charge its changes to every measurement after the first load.
cd "$pictures"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
row() { printf '| %s | %s | %s | %s |\n' "$1" "$2" "$3" "$4"; }

echo "| case | Quillmark | floor | ratio |"
echo "|---|---|---|---|"

# Pointer moves during capture: 2000 moves 4 ms apart over a 1000 x 700 picture.
app_moves=() floor_moves=()
for _ in $(seq "$move_rounds"); do
    app_moves+=("$("$driver" moves "$pictures/chart-1000x700.png" "$app")")
    floor_moves+=("$("$driver" moves - "$floor" pointer)")
done
a=$(printf '%s\n' "${app_moves[@]}" | median)
f=$(printf '%s\n' "${floor_moves[@]}" | median)
row "CPU per pointer move during capture (µs)" "$a" "$f (mouse tracking, one label)" "$(ratio "$a" "$f")"

# The same moves back to back inside one process, the window's pacing of its paints to the
# screen's refresh taken out: what one painted move costs, against the pointer floor and
# against the painted-move floor, the least a Qt widget does for the same visible change
# (the picture, the crosshair and two readouts). At 1.5 and 2 device pixels to the logical
# one the picture, the crosshair and the frame are placed on device pixels of their own, and
# both floors run at that scale too.
for scale in 1 1.5 2; do
    read -r a f _ l _ <<<"$(QT_SCALE_FACTOR=$scale "$build/bench/move_cost" "$pictures/chart-1000x700.png" 2000 "$move_rounds")"
    row "CPU per painted move at scale $scale, inside one process (µs)" "$a" "$f (the pointer floor widget)" "$(ratio "$a" "$f")"
    row "CPU per painted move at scale $scale against the painted-move floor (µs)" "$a" "$l (one widget: picture, crosshair, readouts)" "$(ratio "$a" "$l")"
done

# From the last move of a burst to both crosshair lines through the pointer on the screen, as
# the X server has them, at scale 1 and 1.5: within one refresh of a 60 Hz screen (16.7 ms) is
# what the window's pacing of its paints promises.
for scale in 1 1.5; do
    lags=() longest=() over=()
    for _ in $(seq "$move_rounds"); do
        read -r m l o <<<"$(QT_SCALE_FACTOR=$scale "$driver" lag "$pictures/chart-1000x700.png" "$scale" "$app")"
        lags+=("$m") longest+=("$l") over+=("$o")
    done
    row "move to crosshair on the screen at scale $scale, median / longest (ms); trials of 30 over 16.7 ms" \
        "$(printf '%s\n' "${lags[@]}" | median) / $(printf '%s\n' "${longest[@]}" | median); $(printf '%s\n' "${over[@]}" | median)" \
        "16.7 (one refresh at 60 Hz)" "$(ratio "$(printf '%s\n' "${lags[@]}" | median)" 16.7)"
done

# Start to mapped window.
app_start=() floor_start=()
for _ in $(seq "$move_rounds"); do
    app_start+=("$("$driver" start 7 "$app" | cut -d' ' -f1)")
    floor_start+=("$("$driver" start 7 "$floor" empty | cut -d' ' -f1)")
done
a=$(printf '%s\n' "${app_start[@]}" | median)
f=$(printf '%s\n' "${floor_start[@]}" | median)
row "process start to mapped window (ms)" "$a" "$f (empty QWidget, same size)" "$(ratio "$a" "$f")"
# For scale: the least window that shows any text, the pointer floor's one label.
label_start=()
for _ in $(seq "$move_rounds"); do
    label_start+=("$("$driver" start 7 "$floor" pointer | cut -d' ' -f1)")
done
l=$(printf '%s\n' "${label_start[@]}" | median)
row "process start to mapped window, floor with one label (ms)" "–" "$l" "$(ratio "$l" "$f") of the empty window"

[[ -n "$quick" ]] && exit 0

# Decoding on its own, then the whole load through the window, beside g3data, a peer that
# takes the picture on its command line (its start is in its time).
peer=$(command -v g3data || true)
[[ -z "$peer" ]] && row "g3data" "–" "not installed (bench/packages.txt)" "–"
for name in "${order[@]}"; do
    file="$pictures/$name"
    read -r width height kind <<<"${kinds[$name]}"
    # The floors: the decoder alone, the whole picture and the part a full-HD screen shows,
    # measured again in each round beside the loads (the machine's speed drifts within a run),
    # the median of the rounds' best taken. The first for the loader's row just below.
    read -r floor_whole floor_part <<<"$("$build/bench/decode_floor" "$file" 3)"
    floor_wholes=() floor_parts=()
    read -r qt first whole check held_bpp <<<"$(QT_QPA_PLATFORM=offscreen "$build/bench/decode_time" "$file" "$rounds")"
    row "$name loader, first 1080 rows / whole picture (ms)" "$first / $whole" \
        "$floor_part (1080 rows × 1920 columns) / $floor_whole (whole), decoder alone; Qt's reader $qt" \
        "$(ratio "$first" "$floor_part") / $(ratio "$whole" "$floor_whole")"
    share=$(awk -v c="$check" -v d="$whole" 'BEGIN { printf "%.1f %%", 100 * c / d }')
    row "$name structure walk to the file's end (ms)" "$check" "–" \
        "$share of the load; beside the decode for JPEG and PNG, before it for GIF and BMP"

    loads=() wholes=() stalls=() peaks=() helds=() befores=() peers=() peer_peaks=()
    for _ in $(seq "$rounds"); do
        read -r w p <<<"$("$build/bench/decode_floor" "$file" 3)"
        floor_wholes+=("$w") floor_parts+=("$p")
        read -r ms stall before peak held all <<<"$("$driver" load "$file" "$app")"
        loads+=("$ms") wholes+=("$all") stalls+=("$stall") peaks+=("$peak") helds+=("$held")
        befores+=("$before")
        if [[ -n "$peer" ]]; then
            read -r ms peak <<<"$("$driver" peer "$file" "$peer")"
            peers+=("$ms") peer_peaks+=("$peak")
        fi
    done
    floor_whole=$(printf '%s\n' "${floor_wholes[@]}" | median)
    floor_part=$(printf '%s\n' "${floor_parts[@]}" | median)
    ms=$(printf '%s\n' "${loads[@]}" | median)
    all=$(printf '%s\n' "${wholes[@]}" | median)
    stall=$(printf '%s\n' "${stalls[@]}" | median)
    peak=$(printf '%s\n' "${peaks[@]}" | median)
    held=$(printf '%s\n' "${helds[@]}" | median)
    before=$(printf '%s\n' "${befores[@]}" | median)
    bpp=$([[ $kind == grey ]] && echo 1 || echo 3)
    floor_rss=$(awk -v b="$before" -v w="$width" -v h="$height" -v p="$bpp" \
        'BEGIN { printf "%.1f", b + w * h * p / 1048576 }')
    row "$name Return to first pixels on screen (ms)" "$ms" "$floor_part (first 1080 rows × 1920 columns decoded alone)" "$(ratio "$ms" "$floor_part")"
    row "$name Return to the whole picture in (ms)" "$all" "$floor_whole (whole decode alone)" "$(ratio "$all" "$floor_whole")"
    if [[ -n "$peer" ]]; then
        p=$(printf '%s\n' "${peers[@]}" | median)
        pp=$(printf '%s\n' "${peer_peaks[@]}" | median)
        row "$name g3data, start to its picture shown (ms)" "$ms first pixels, $all whole" "$p (g3data)" \
            "$(ratio "$ms" "$p") / $(ratio "$all" "$p"); g3data peak RSS $pp MB"
    fi
    row "$name longest window stall during the load (ms)" "$stall" "–" "–"
    row "$name peak RSS / held RSS (MB)" "$peak / $held" "$floor_rss (window + $bpp B/pixel)" \
        "$(ratio "$peak" "$floor_rss") / $(ratio "$held" "$floor_rss"); held $held_bpp B/pixel"
done

# The export into a headless office of its own, against the connect and the bare cell writes of
# one UNO client in the same run: what the export adds to the office's own cost.
read -r e f w c <<<"$("$build/bench/export_cost" "${BENCH_EXPORT_ROUNDS:-7}")"
row "100-point export into a local office (ms)" "$e" \
    "$f (connect $c + 202 bare cell writes of $w)" "$(ratio "$e" "$f")"
