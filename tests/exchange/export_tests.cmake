# The export against real offices: every test starts a headless office of its own, on a pipe
# and with a profile of its own, so that the tests can run side by side.
add_executable(export_tests
    ${CMAKE_CURRENT_LIST_DIR}/spreadsheet_export_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/office_fixture.cpp
)
target_link_libraries(export_tests PRIVATE exchange quillmark_uno GTest::gtest)
quillmark_target_options(export_tests)
gtest_discover_tests(export_tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 240 LABELS office)

add_executable(export_speed_tests
    ${CMAKE_CURRENT_LIST_DIR}/export_speed_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/office_fixture.cpp
)
target_link_libraries(export_speed_tests PRIVATE exchange quillmark_uno GTest::gtest)
quillmark_target_options(export_speed_tests)
gtest_discover_tests(export_speed_tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 240 LABELS office RUN_SERIAL TRUE)
