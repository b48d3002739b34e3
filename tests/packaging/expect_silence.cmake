# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# Runs COMMAND (its arguments separated by |) and fails when it fails or writes anything to
# the streams named in SILENT_STREAMS (stdout, stderr or stdout+stderr).
string(REPLACE "|" ";" command "${COMMAND}")
execute_process(COMMAND ${command} RESULT_VARIABLE result OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
set(said "")
if(SILENT_STREAMS MATCHES "stdout")
    string(APPEND said "${out}")
endif()
if(SILENT_STREAMS MATCHES "stderr")
    string(APPEND said "${err}")
endif()
if(NOT result EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "${command}\nexit: ${result}\n${out}${err}")
endif()
