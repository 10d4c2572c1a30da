# Pages 1 to 12: timed samples of every page at three window sizes, with the book's artwork and
# with a fixture of pictures that all differ in size; the captions' lines.
add_executable(pages_a_test ${CMAKE_CURRENT_LIST_DIR}/pages_a_test.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/pages_a_captions_test.cpp)
target_include_directories(pages_a_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(pages_a_test PRIVATE talvorinda_runner_lib talvorinda_screens
                                           GTest::gtest_main)
target_compile_definitions(pages_a_test PRIVATE BOOK_ASSETS="${TALVORINDA_ASSETS}")
gtest_discover_tests(pages_a_test PROPERTIES LABELS book DISCOVERY_TIMEOUT 60)
