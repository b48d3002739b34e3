#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# Builds the program and every test with the address and undefined-behaviour sanitizers in
# build-asan and runs the whole suite through ctest, office tests included. Only reports that
# arise from LibreOffice's UNO libraries and objects are suppressed, by the commented files
# in scripts/sanitizers/; any other report fails the run.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$top/scripts/ensure-packages.sh"
build="$top/build-asan"
flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$flags"
cmake --build "$build" -j "$(nproc)"

rules="$top/scripts/sanitizers"
# Whole allocation stacks: UNO's libraries have no frame pointers to unwind by.
export ASAN_OPTIONS="suppressions=$rules/asan.supp:detect_leaks=1:fast_unwind_on_malloc=0"
export LSAN_OPTIONS="suppressions=$rules/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$rules/ubsan.supp:print_stacktrace=1"
status=0
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 900) || status=$?
# An undefined-behaviour report does not end its test, so that one run shows every report: the
# output of every test, kept by ctest, is searched for them.
log="$build/Testing/Temporary/LastTest.log"
if grep -Eq 'runtime error:|==[0-9]+==ERROR: [A-Za-z]+Sanitizer' "$log"; then
    grep -E -B2 -A25 'runtime error:|==[0-9]+==ERROR: [A-Za-z]+Sanitizer' "$log"
    echo "The sanitizers reported faults (above; every test's output is in $log)." >&2
    status=1
fi
exit "$status"
