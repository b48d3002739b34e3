#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# Fails when a tracked C++ file is not laid out as clang-format 14 lays it out by the
# .clang-format at the top, and names the lines; `clang-format-14 -i FILE` lays a file out.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$top/scripts/ensure-packages.sh" "$top/scripts/lint-packages.txt"
cd "$top"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror
