# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Quillmark developers

# The export against real offices: every test starts a headless office of its own, on a pipe
# and with a profile of its own, so that the tests can run side by side. Each office runs
# under a guard that ends it with the test process, however that ends; the profiles go into
# one folder of the build, and a check after the tests fails when any office left a process,
# a socket or a profile there.
add_executable(office_guard ${CMAKE_CURRENT_LIST_DIR}/office_guard.cpp)
target_link_libraries(office_guard PRIVATE office_exchange)
quillmark_target_options(office_guard)

add_executable(office_leftovers ${CMAKE_CURRENT_LIST_DIR}/office_leftovers.cpp)
target_link_libraries(office_leftovers PRIVATE office_exchange)
quillmark_target_options(office_leftovers)
add_test(NAME office_tests_leave_nothing
         COMMAND office_leftovers ${QUILLMARK_TEST_OFFICES})
set_tests_properties(office_tests_leave_nothing PROPERTIES
    FIXTURES_CLEANUP test_offices LABELS office)

# What a program that starts test offices needs: the guard, the office the build was configured
# with, and the folder for the profiles.
add_library(quillmark_test_offices INTERFACE)
target_compile_definitions(quillmark_test_offices INTERFACE
    QUILLMARK_OFFICE_GUARD="$<TARGET_FILE:office_guard>"
    QUILLMARK_OFFICE_PROGRAM="${QUILLMARK_OFFICE_PROGRAM}")
add_dependencies(quillmark_test_offices office_guard)
# The fixture reads the offices' accessibility trees as the export does, in either version's form.
target_sources(quillmark_test_offices INTERFACE
    ${PROJECT_SOURCE_DIR}/exchange/office/accessible_children.cpp)
set(QUILLMARK_TEST_OFFICE_PROPERTIES
    ENVIRONMENT QUILLMARK_TEST_OFFICES=${QUILLMARK_TEST_OFFICES}
    FIXTURES_REQUIRED test_offices)

function(quillmark_office_test name source)
    add_executable(${name}
        ${CMAKE_CURRENT_LIST_DIR}/${source}
        ${CMAKE_CURRENT_LIST_DIR}/office_fixture.cpp
        ${CMAKE_CURRENT_LIST_DIR}/office_test_main.cpp
    )
    target_link_libraries(${name} PRIVATE office_exchange quillmark_uno quillmark_office_location
                          quillmark_test_offices GTest::gtest)
    quillmark_target_options(${name})
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 240 LABELS office ${QUILLMARK_TEST_OFFICE_PROPERTIES} ${ARGN})
endfunction()

quillmark_office_test(office_fixture_tests office_fixture_test.cpp)
quillmark_office_test(export_tests spreadsheet_export_test.cpp)
# A library that loads but is not the office module.
target_compile_definitions(export_tests PRIVATE
    QUILLMARK_LIBRARY_WITHOUT_ENTRY_POINT="${QUILLMARK_LIB_uno_sal}")
# A Calc with windows on a display of its own, typed into with xdotool.
quillmark_office_test(cell_edit_tests cell_edit_test.cpp)
quillmark_office_test(undo_tests undo_test.cpp)
quillmark_office_test(several_offices_tests several_offices_test.cpp)
