# Every target of the project gets the same warnings and the same floating-point rules:
# the mapping's digits depend on each multiply and add being rounded on its own, so no
# fused multiply-add and no fast-math may ever be enabled.
set(QUILLMARK_WARNINGS_AS_ERRORS OFF)
if("$ENV{CI}" STREQUAL "true")
    set(QUILLMARK_WARNINGS_AS_ERRORS ON)
endif()

function(quillmark_target_options target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -ffp-contract=off
                                             -fno-fast-math)
    if(QUILLMARK_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
