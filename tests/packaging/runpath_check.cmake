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
