# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# Writes to FILE, as a script to include, every target of the build: QUILLMARK_TARGETS, and for
# each its TYPE, the FOLDER it is defined in (relative to the source tree) and the items it
# LINKS (an interface library's interface). Called once the whole tree has been read, so that
# every target_link_libraries is in.
function(quillmark_write_targets file)
    set(directories ${PROJECT_SOURCE_DIR})
    set(text "")
    set(names)
    while(directories)
        list(POP_FRONT directories directory)
        get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
        list(APPEND directories ${subdirectories})
        get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
        file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${directory})
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            set(links)
            if(type MATCHES "LIBRARY$|^EXECUTABLE$")
                get_target_property(property ${target} LINK_LIBRARIES)
                if(type STREQUAL "INTERFACE_LIBRARY")
                    get_target_property(property ${target} INTERFACE_LINK_LIBRARIES)
                endif()
                if(property)
                    set(links ${property})
                endif()
            endif()
            list(APPEND names ${target})
            string(APPEND text "set(QUILLMARK_${target}_TYPE ${type})\n"
                               "set(QUILLMARK_${target}_FOLDER [==[${folder}]==])\n"
                               "set(QUILLMARK_${target}_LINKS [==[${links}]==])\n")
        endforeach()
    endwhile()
    file(WRITE ${file} "set(QUILLMARK_TARGETS [==[${names}]==])\n${text}")
endfunction()
