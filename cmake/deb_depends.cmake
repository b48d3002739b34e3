# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) once the package's files are staged: computes the
# Depends field from the libraries of the staged programs and libraries with dpkg-shlibdeps,
# as CPack's own SHLIBDEPS does, and keeps one entry per package, the one asking for the highest
# version. The UNO libraries' symbols files add "libstdc++6 (>= 4.1.1)" to the C++ library's
# own minimum; dpkg-shlibdeps 1.21 (Debian 12) folds the two, 1.22 (Debian 13) lists both,
# which lintian rejects (package-depends-on-multiple-libstdc-versions).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return() # only a Debian package has a Depends field
endif()
find_program(QUILLMARK_DPKG_SHLIBDEPS dpkg-shlibdeps REQUIRED)
find_program(QUILLMARK_DPKG dpkg REQUIRED)

# Every ELF file of the package, as CPack's own SHLIBDEPS takes them.
set(staged ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
file(GLOB_RECURSE files LIST_DIRECTORIES false ${staged}/*)
set(binaries)
foreach(file IN LISTS files)
    if(NOT IS_SYMLINK ${file})
        file(READ ${file} magic LIMIT 4 HEX)
        if(magic STREQUAL "7f454c46")
            list(APPEND binaries ${file})
        endif()
    endif()
endforeach()
if(NOT binaries)
    message(FATAL_ERROR "the package holds no program in ${staged}")
endif()

# dpkg-shlibdeps reads debian/control of its working folder, which may be empty.
set(work ${CPACK_TOPLEVEL_DIRECTORY}/quillmark-shlibdeps)
file(REMOVE_RECURSE ${work})
file(WRITE ${work}/debian/control "")
execute_process(COMMAND ${QUILLMARK_DPKG_SHLIBDEPS} -O ${binaries}
                WORKING_DIRECTORY ${work} OUTPUT_VARIABLE said ERROR_VARIABLE warnings
                RESULT_VARIABLE result)
file(REMOVE_RECURSE ${work})
if(NOT result EQUAL 0 OR NOT said MATCHES "shlibs:Depends=([^\n]*)")
    message(FATAL_ERROR "dpkg-shlibdeps failed:\n${said}${warnings}")
endif()
string(REPLACE ", " ";" computed "${CMAKE_MATCH_1}")

# One entry per package, in the order dpkg-shlibdeps gives; an entry with alternatives
# (a | b) is kept as it is.
set(names)
foreach(entry IN LISTS computed)
    if(entry MATCHES "\\|" OR NOT entry MATCHES "^([^ ]+)( \\(>= ([^)]+)\\))?$")
        list(APPEND names "${entry}")
        set("kept_${entry}" "${entry}")
        continue()
    endif()
    set(name ${CMAKE_MATCH_1})
    set(version "${CMAKE_MATCH_3}")
    if(NOT DEFINED "kept_${name}")
        list(APPEND names ${name})
        set("kept_${name}" "${entry}")
        set("version_${name}" "${version}")
    elseif(version)
        set(higher TRUE)
        if(NOT "${version_${name}}" STREQUAL "")
            execute_process(COMMAND ${QUILLMARK_DPKG} --compare-versions ${version} gt
                                    ${version_${name}}
                            RESULT_VARIABLE compared)
            if(NOT compared EQUAL 0)
                set(higher FALSE)
            endif()
        endif()
        if(higher)
            set("kept_${name}" "${entry}")
            set("version_${name}" "${version}")
        endif()
    endif()
endforeach()
set(depends)
foreach(name IN LISTS names)
    list(APPEND depends "${kept_${name}}")
endforeach()
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
