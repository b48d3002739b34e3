#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# Runs clang-tidy 14 with the checks of .clang-tidy over every C++ file of the tree that a
# build compiles, and fails on any warning. It reads the build's compile_commands.json and
# needs the build done (generated headers, moc files): build/ as scripts/test.sh leaves it,
# or the build folder named as the first argument.
#   bash scripts/tidy.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
if [[ ! -f "$build/compile_commands.json" ]]; then
    echo "no compile_commands.json in $build: build first (bash scripts/test.sh)" >&2
    exit 2
fi
bash "$top/scripts/ensure-packages.sh" "$top/scripts/lint-packages.txt"
# The tree's own files only, not those generated into a build folder.
run-clang-tidy-14 -quiet -p "$build" -j "$(nproc)" \
    "^$top/(app|core|exchange|window|tests|fuzz|bench)/"
