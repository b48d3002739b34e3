# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# Builds the Debian package into OUT and checks it: its files, its computed dependencies
# (the office's from the office module) and recommendations, a stripped program without a run
# path, an office module with the office's program folder as its only run path, no maintainer
# script, and neither an error nor a warning from lintian. It is built twice: as configured
# (HOMEPAGE, the project's own home page, and no maintainer of the packager's), and with a
# packager's home page and maintainer.
include(${CMAKE_CURRENT_LIST_DIR}/runpath_check.cmake)
string(REPLACE "," ";" expected "${EXPECTED_FILES}")

# check_deb(<folder> <homepage> [cpack -D settings...]): builds the package into the folder
# and checks it; its Homepage field and its metadata name that home page.
function(check_deb out homepage)
    file(REMOVE_RECURSE ${out})
    execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${out}
                            ${ARGN}
                    WORKING_DIRECTORY ${BUILD_DIR} OUTPUT_VARIABLE said ERROR_VARIABLE said
                    RESULT_VARIABLE result)
    file(GLOB packages ${out}/quillmark_${VERSION}_*.deb)
    list(LENGTH packages count)
    if(NOT result EQUAL 0 OR NOT count EQUAL 1)
        message(FATAL_ERROR "cpack made ${count} packages:\n${said}")
    endif()

    execute_process(COMMAND ${DPKG_DEB} --field ${packages}
                    OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
    set(wanted "Version: ${VERSION}\n" "Section: science\n"
               # computed from the program's libraries, not written by hand
               "Depends: [^\n]*libqt6widgets6 \\(>= [0-9.]+\\)" "Depends: [^\n]*libuno-cppu3"
               "Recommends: libreoffice-calc")
    # A build configured with QUILLMARK_HOMEPAGE_URL empty names no home page at all.
    if(homepage)
        list(APPEND wanted "Homepage: ${homepage}\n")
    elseif(fields MATCHES "Homepage:")
        message(FATAL_ERROR "a home page where none was configured:\n${fields}")
    endif()
    foreach(field IN LISTS wanted)
        if(NOT fields MATCHES "${field}")
            message(FATAL_ERROR "control fields lack ${field}:\n${fields}")
        endif()
    endforeach()
    # Each package once: two minimum versions of one package are one too many.
    string(REGEX MATCH "Depends: [^\n]*" depends "${fields}")
    string(REGEX MATCHALL "(^Depends: |, )[^ ,]+" names "${depends}")
    list(TRANSFORM names REPLACE "^(Depends: |, )" "")
    set(once ${names})
    list(REMOVE_DUPLICATES once)
    if(NOT once STREQUAL names)
        message(FATAL_ERROR "the package depends on a package more than once:\n${depends}")
    endif()

    set(tree ${out}/tree)
    execute_process(COMMAND ${DPKG_DEB} --extract ${packages} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${tree}/usr ${tree}/*)
    check_file_list("${found}" "${expected}")
    if(NOT ARGN)
        # As configured, the metadata names the project's home page and no other address: no
        # bug tracker and no screenshot, which only a packager can name.
        file(READ ${tree}/usr/share/metainfo/${APP_ID}.metainfo.xml text)
        set(others "${text}")
        if(homepage)
            string(REPLACE "  <url type=\"homepage\">${homepage}</url>\n" "" others "${text}")
        endif()
        if((homepage AND others STREQUAL text) OR others MATCHES "<url|<screenshot|https?:")
            message(FATAL_ERROR "the metadata names other addresses than ${homepage}:\n${text}")
        endif()
    endif()
    check_no_runpath(${tree}/usr/bin/quillmark)
    check_runpath(${tree}/usr/${OFFICE_MODULE} ${OFFICE_PROGRAM})
    foreach(file bin/quillmark ${OFFICE_MODULE})
        execute_process(COMMAND ${READELF} -S ${tree}/usr/${file} OUTPUT_VARIABLE sections
                        COMMAND_ERROR_IS_FATAL ANY)
        if(sections MATCHES "\\.symtab|\\.debug_")
            message(FATAL_ERROR "the packaged ${file} is not stripped:\n${sections}")
        endif()
    endforeach()
    # The module is private: nothing for ldconfig, so no script runs at install or removal.
    set(control ${out}/control)
    execute_process(COMMAND ${DPKG_DEB} --control ${packages} ${control}
                    COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB scripts RELATIVE ${control} ${control}/preinst ${control}/postinst
         ${control}/prerm ${control}/postrm)
    if(scripts)
        message(FATAL_ERROR "the package has maintainer scripts: ${scripts}")
    endif()

    execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${packages}
                    RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
    message("lintian: ${said}")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "lintian found errors or warnings")
    endif()
    file(REMOVE_RECURSE ${out})
endfunction()

check_deb(${OUT}/as-configured "${HOMEPAGE}")
set(homepage https://quillmark.example.org/)
check_deb(${OUT}/with-settings ${homepage}
          -D CPACK_DEBIAN_PACKAGE_HOMEPAGE=${homepage}
          -D "CPACK_DEBIAN_PACKAGE_MAINTAINER=A Packager <packager@example.org>")
