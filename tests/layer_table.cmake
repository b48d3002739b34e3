# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# Fails when the table of layers of docs/architecture.md (DOC) and the build's targets
# (TARGETS, written at configure time by quillmark_write_targets) disagree, and names each
# difference:
# - every library of the program (not of the tests, the fuzzing or the benchmark) has a row;
# - a row's folder is the one its target is defined in;
# - every item its target links is named in its cell of links, and every target of the build
#   or imported target (a name with ::) named there is linked. Other names in backticks
#   there (the libraries behind an imported target) are the reader's.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/markdown_table.cmake)
include(${TARGETS})

set(faults)
quillmark_read_table(${DOC} "folder;CMake target;what it holds;links" layers)
set(rowed)
math(EXPR last_row "${layers_rows} - 1")
foreach(r RANGE ${last_row})
    list(GET layers_${r}_1 0 target)
    list(APPEND rowed ${target})
    if(NOT target IN_LIST QUILLMARK_TARGETS)
        list(APPEND faults "${target}: no such target")
        continue()
    endif()
    list(GET layers_${r}_0 0 folder)
    if(NOT folder STREQUAL "${QUILLMARK_${target}_FOLDER}/")
        list(APPEND faults "${target}: defined in ${QUILLMARK_${target}_FOLDER}/, not ${folder}")
    endif()
    set(links ${QUILLMARK_${target}_LINKS})
    set(named ${layers_${r}_3})
    foreach(link IN LISTS links)
        if(NOT link IN_LIST named)
            list(APPEND faults "${target}: links ${link}, not named in its row")
        endif()
    endforeach()
    foreach(name IN LISTS named)
        if((name IN_LIST QUILLMARK_TARGETS OR name MATCHES "::") AND NOT name IN_LIST links)
            list(APPEND faults "${target}: its row names ${name}, which it does not link")
        endif()
    endforeach()
endforeach()
foreach(target IN LISTS QUILLMARK_TARGETS)
    if(QUILLMARK_${target}_TYPE MATCHES "^(STATIC|SHARED|MODULE)_LIBRARY$"
       AND NOT QUILLMARK_${target}_FOLDER MATCHES "^(tests|fuzz|bench)(/|$)"
       AND NOT target IN_LIST rowed)
        list(APPEND faults "${target} (${QUILLMARK_${target}_FOLDER}/): no row")
    endif()
endforeach()

if(faults)
    list(JOIN faults "\n  " faults)
    message(FATAL_ERROR "${DOC} and the build's targets disagree:\n  ${faults}")
endif()
