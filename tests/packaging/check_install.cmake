# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# Installs the build into an empty PREFIX and checks what lands there: exactly the expected
# files, a program with no run path and no UNO library, an office module whose run path names
# only the office's program folder, which exports only its entry point and lies where the
# program looks for it, both with all their libraries resolved, and a desktop entry and
# metadata that the validators accept where installed.
include(${CMAKE_CURRENT_LIST_DIR}/runpath_check.cmake)
string(REPLACE "," ";" expected "${EXPECTED_FILES}")

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
check_file_list("${found}" "${expected}")

set(program ${PREFIX}/bin/quillmark)
set(module ${PREFIX}/${OFFICE_MODULE})
file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${program} MODULES ${module}
     RESOLVED_DEPENDENCIES_VAR resolved UNRESOLVED_DEPENDENCIES_VAR unresolved)
if(unresolved)
    message(FATAL_ERROR "libraries of ${program} or ${module} not found: ${unresolved}")
endif()
check_no_runpath(${program})
check_runpath(${module} ${OFFICE_PROGRAM})
check_exports(${module} ${OFFICE_ENTRY_POINT})
# The program finds the module by the path built into it, from its own folder.
string(REPLACE "." "\\." pattern "${OFFICE_MODULE_FROM_PROGRAM}")
file(STRINGS ${program} built_in REGEX "${pattern}$")
cmake_path(ABSOLUTE_PATH OFFICE_MODULE_FROM_PROGRAM BASE_DIRECTORY ${PREFIX}/bin NORMALIZE
           OUTPUT_VARIABLE from_program)
if(NOT built_in OR NOT from_program STREQUAL module)
    message(FATAL_ERROR "${program} looks for the office module at "
                        "${OFFICE_MODULE_FROM_PROGRAM}, which is not ${module}")
endif()

execute_process(COMMAND ${DESKTOP_FILE_VALIDATE}
                        ${PREFIX}/share/applications/${APP_ID}.desktop
                RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT result EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "installed desktop entry:\n${said}")
endif()
# The tree check also matches the metadata's launchable to the installed desktop entry.
execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net ${PREFIX}
                RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "installed metadata:\n${said}")
endif()

foreach(compressed share/man/man1/quillmark.1.gz share/doc/quillmark/changelog.gz)
    file(READ ${PREFIX}/${compressed} magic LIMIT 2 HEX)
    if(NOT magic STREQUAL "1f8b")
        message(FATAL_ERROR "${compressed} is not gzip-compressed")
    endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
