# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# Every target of the project gets the same warnings and the same floating-point rules:
# the mapping's digits depend on each multiply and add being rounded on its own, so no
# fused multiply-add and no fast-math may ever be enabled.
#
# CI turns every warning into an error through CMake's own switch, which each target takes
# up when it is made; a developer can do the same with -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
# and override a CI-like environment with --compile-no-warning-as-error.
if("$ENV{CI}" STREQUAL "true" AND NOT DEFINED CMAKE_COMPILE_WARNING_AS_ERROR)
    set(CMAKE_COMPILE_WARNING_AS_ERROR ON)
endif()

# Debian's hardening as well: checked buffer functions where the optimizer can check them,
# and a program whose symbols are all bound, read-only, before it starts.
function(quillmark_target_options target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -ffp-contract=off
                                             -fno-fast-math)
    target_compile_definitions(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    target_link_options(${target} PRIVATE LINKER:-z,relro,-z,now)
endfunction()
