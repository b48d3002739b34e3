# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# The export against real offices: every test starts a headless office of its own, on a pipe
# and with a profile of its own, so that the tests can run side by side.
function(quillmark_office_test name source)
    add_executable(${name}
        ${CMAKE_CURRENT_LIST_DIR}/${source}
        ${CMAKE_CURRENT_LIST_DIR}/office_fixture.cpp
        ${CMAKE_CURRENT_LIST_DIR}/office_test_main.cpp
    )
    target_link_libraries(${name} PRIVATE office_exchange quillmark_uno quillmark_office_location GTest::gtest)
    quillmark_target_options(${name})
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 240 LABELS office ${ARGN})
endfunction()

quillmark_office_test(export_tests spreadsheet_export_test.cpp)
# A library that loads but is not the office module.
target_compile_definitions(export_tests PRIVATE
    QUILLMARK_LIBRARY_WITHOUT_ENTRY_POINT="${QUILLMARK_LIB_uno_sal}")
# The speed comparison wants the machine to itself.
quillmark_office_test(export_speed_tests export_speed_test.cpp RUN_SERIAL TRUE)
# A Calc with windows on a display of its own, typed into with xdotool.
quillmark_office_test(cell_edit_tests cell_edit_test.cpp)
