#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# Builds one fuzz target with clang and libFuzzer (address and undefined-behaviour checks on)
# and runs it for the given number of seconds, starting from its seed corpus in the tree.
# New inputs go to fuzz/findings/TARGET/corpus, failing inputs to fuzz/findings/TARGET/;
# neither is committed: copy a failing input into fuzz/corpus/TARGET once its fault is mended.
#   bash scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
# TARGET is one of: number_text_fuzz actions_fuzz picture_completeness_fuzz picture_load_fuzz
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [[ $# -lt 2 ]]; then
    sed -n '2,7p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
    exit 2
fi
target=$1
seconds=$2
shift 2
[[ -d "$top/fuzz/corpus/$target" ]] || { echo "no fuzz target named $target" >&2; exit 2; }
bash "$top/scripts/ensure-packages.sh"
bash "$top/scripts/ensure-packages.sh" "$top/scripts/fuzz-packages.txt"

build="$top/build-fuzz"
# The libraries get coverage feedback and the checks too, not only the target itself.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
flags+=" -fno-omit-frame-pointer"
mkdir -p "$build"
# Several targets may be started side by side: one build at a time.
(
    flock 9
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_CXX_FLAGS="$flags" -DQUILLMARK_FUZZ=ON > /dev/null
    cmake --build "$build" -j "$(( $(nproc) < 4 ? $(nproc) : 4 ))" --target "${target}_fuzzer"
) 9> "$build/.build-lock"

findings="$top/fuzz/findings/$target"
mkdir -p "$findings/corpus"
export QT_QPA_PLATFORM=offscreen
# A picture may take up to the loader's 1 GB limit, so the fuzzer's own memory cap sits
# above it; 10 s for one input is a hang.
exec "$build/fuzz/${target}_fuzzer" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=3072 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$@" "$findings/corpus" "$top/fuzz/corpus/$target"
