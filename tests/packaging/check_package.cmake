# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# Builds the Debian package into OUT and checks it: its files, its computed dependencies
# (the office's from the office module) and recommendations, a stripped program without a run
# path, an office module with the office's program folder as its only run path, and no error
# from lintian.
include(${CMAKE_CURRENT_LIST_DIR}/runpath_check.cmake)
string(REPLACE "," ";" expected "${EXPECTED_FILES}")

file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${OUT}
                WORKING_DIRECTORY ${BUILD_DIR} OUTPUT_VARIABLE said ERROR_VARIABLE said
                RESULT_VARIABLE result)
file(GLOB packages ${OUT}/quillmark_${VERSION}_*.deb)
list(LENGTH packages count)
if(NOT result EQUAL 0 OR NOT count EQUAL 1)
    message(FATAL_ERROR "cpack made ${count} packages:\n${said}")
endif()

execute_process(COMMAND ${DPKG_DEB} --field ${packages} Version Section Depends Recommends
                OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
foreach(wanted "Version: ${VERSION}\n" "Section: science\n"
               # computed from the program's libraries, not written by hand
               "Depends: [^\n]*libqt6widgets6 \\(>= [0-9.]+\\)" "Depends: [^\n]*libuno-cppu3"
               "Recommends: libreoffice-calc")
    if(NOT fields MATCHES "${wanted}")
        message(FATAL_ERROR "control fields lack ${wanted}:\n${fields}")
    endif()
endforeach()

set(tree ${OUT}/tree)
execute_process(COMMAND ${DPKG_DEB} --extract ${packages} ${tree} COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${tree}/usr ${tree}/*)
check_file_list("${found}" "${expected}")
check_no_runpath(${tree}/usr/bin/quillmark)
check_runpath(${tree}/usr/${OFFICE_MODULE} ${OFFICE_PROGRAM})
foreach(file bin/quillmark ${OFFICE_MODULE})
    execute_process(COMMAND ${READELF} -S ${tree}/usr/${file} OUTPUT_VARIABLE sections
                    COMMAND_ERROR_IS_FATAL ANY)
    if(sections MATCHES "\\.symtab|\\.debug_")
        message(FATAL_ERROR "the packaged ${file} is not stripped:\n${sections}")
    endif()
endforeach()

# lintian exits non-zero on any error; warnings are shown but pass.
execute_process(COMMAND ${LINTIAN} --fail-on error ${packages}
                RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
message("lintian: ${said}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "lintian found errors")
endif()
file(REMOVE_RECURSE ${OUT})
