#!/usr/bin/env bash
# Builds the program and every test with the address and undefined-behaviour sanitizers in
# build-asan and runs the whole suite through ctest, office tests included. Only reports that
# arise inside LibreOffice's UNO libraries or inside Qt are suppressed, by the commented files
# in scripts/sanitizers/; any other report fails the run.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$top/scripts/ensure-packages.sh"
build="$top/build-asan"
flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$flags"
cmake --build "$build" -j "$(nproc)"

# Every report goes to a file of its own: an undefined-behaviour report does not end its test
# (ending a test abruptly would leave its office running), so the files are what fails the run.
reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
rules="$top/scripts/sanitizers"
common="log_path=$reports/report:print_suppressions=0"
# Whole allocation stacks: UNO's libraries have no frame pointers to unwind by.
export ASAN_OPTIONS="$common:suppressions=$rules/asan.supp:detect_leaks=1:fast_unwind_on_malloc=0"
export LSAN_OPTIONS="$common:suppressions=$rules/lsan.supp"
export UBSAN_OPTIONS="$common:suppressions=$rules/ubsan.supp:print_stacktrace=1"
status=0
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 900) || status=$?
if compgen -G "$reports/report*" > /dev/null; then
    for report in "$reports"/report*; do
        echo "=== $report"
        cat "$report"
    done
    echo "The sanitizers reported faults (above)." >&2
    status=1
fi
exit "$status"
