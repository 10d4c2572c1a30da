# Pages 13 to 19 and 23 to 27: timed samples of every page at three window sizes, the turn from
# page 16 to 17, the fireworks' end, and the captions' lines.
add_executable(pages_b_test ${CMAKE_CURRENT_LIST_DIR}/pages_b_visits_test.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/pages_b_wedding_test.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/pages_b_captions_test.cpp)
target_include_directories(pages_b_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(pages_b_test PRIVATE talvorinda_runner_lib talvorinda_screens GTest::gtest_main)
gtest_discover_tests(pages_b_test PROPERTIES LABELS book DISCOVERY_TIMEOUT 60)
