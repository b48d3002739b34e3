# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# check_runpath(<elf file> <folder>): the file's run path names that one folder, and it has
# no old-style RPATH, which would also hold for the libraries it loads.
function(check_runpath file folder)
    execute_process(COMMAND ${READELF} -d ${file} OUTPUT_VARIABLE dynamic
                    COMMAND_ERROR_IS_FATAL ANY)
    if(dynamic MATCHES "\\(RPATH\\)")
        message(FATAL_ERROR "${file} has an RPATH:\n${dynamic}")
    endif()
    if(NOT dynamic MATCHES "Library runpath: \\[([^]]*)\\]")
        message(FATAL_ERROR "${file} has no RUNPATH:\n${dynamic}")
    endif()
    if(NOT CMAKE_MATCH_1 STREQUAL folder)
        message(FATAL_ERROR "RUNPATH of ${file} is [${CMAKE_MATCH_1}], not [${folder}]")
    endif()
endfunction()

# check_no_runpath(<elf file>): the file has neither a run path nor an RPATH, and none of the
# office's UNO libraries among those it needs: they come with the office module only.
function(check_no_runpath file)
    execute_process(COMMAND ${READELF} -d ${file} OUTPUT_VARIABLE dynamic
                    COMMAND_ERROR_IS_FATAL ANY)
    if(dynamic MATCHES "\\((RUNPATH|RPATH)\\)")
        message(FATAL_ERROR "${file} has a run path:\n${dynamic}")
    endif()
    if(dynamic MATCHES "Shared library: \\[libuno_")
        message(FATAL_ERROR "${file} needs the office's runtime:\n${dynamic}")
    endif()
endfunction()

# check_exports(<elf file> <symbol>): the one symbol the file defines for others is <symbol>.
function(check_exports file symbol)
    execute_process(COMMAND ${READELF} --dyn-syms -W ${file} OUTPUT_VARIABLE table
                    COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "\n *[0-9]+: [0-9a-f]+ +[0-9]+ +[A-Z_]+ +(GLOBAL|WEAK|UNIQUE) +[A-Z]+ +[0-9]+ [^\n]+"
           defined "${table}")
    list(TRANSFORM defined REPLACE ".* " "")
    if(NOT defined STREQUAL symbol)
        message(FATAL_ERROR "${file} exports [${defined}], not [${symbol}]")
    endif()
endfunction()

# check_file_list(<found> <expected>): both lists of relative paths hold the same files.
function(check_file_list found expected)
    list(SORT found)
    list(SORT expected)
    if(NOT found STREQUAL expected)
        set(missing ${expected})
        list(REMOVE_ITEM missing ${found})
        set(extra ${found})
        list(REMOVE_ITEM extra ${expected})
        message(FATAL_ERROR "missing: ${missing}\nnot expected: ${extra}")
    endif()
endfunction()
