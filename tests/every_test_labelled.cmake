# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# Fails when a test of the build carries none of the labels that match LABELS, and names it.
# ctest's JSON listing is read because its plain listing rewrites the log of the last run,
# which the sanitizer script searches after the run.
execute_process(COMMAND ${CTEST} --show-only=json-v1 -LE ${LABELS}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "ctest could not list the tests")
endif()
string(JSON count LENGTH "${listing}" tests)
if(count GREATER 0)
    set(names)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
        string(JSON name GET "${listing}" tests ${i} name)
        list(APPEND names ${name})
    endforeach()
    list(JOIN names "\n  " names)
    message(FATAL_ERROR "Tests with no label of ${LABELS}:\n  ${names}")
endif()
