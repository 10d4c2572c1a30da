add_executable(lookahead_test lookahead_test.cpp)
target_include_directories(lookahead_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(lookahead_test PRIVATE talvorinda_runner_lib GTest::gtest_main)
gtest_discover_tests(lookahead_test PROPERTIES LABELS book DISCOVERY_TIMEOUT 60)
