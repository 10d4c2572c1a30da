add_executable(title_test title_test.cpp)
target_include_directories(title_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(title_test PRIVATE talvorinda_runner_lib GTest::gtest_main)
gtest_discover_tests(title_test PROPERTIES LABELS book DISCOVERY_TIMEOUT 60)
