# The pages through the runner's sessions: timed samples of pages 1 to 19 and 23 to 27 at three
# window sizes (pages 1 to 12 also with a fixture of pictures that all differ in size), the turn
# from page 16 to 17, the fireworks' end, and every page's captions.
add_executable(book_pages_test ${CMAKE_CURRENT_LIST_DIR}/pages_1_to_12_test.cpp
                               ${CMAKE_CURRENT_LIST_DIR}/pages_13_to_19_test.cpp
                               ${CMAKE_CURRENT_LIST_DIR}/pages_23_to_27_test.cpp
                               ${CMAKE_CURRENT_LIST_DIR}/captions_test.cpp)
target_include_directories(book_pages_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(book_pages_test PRIVATE talvorinda_runner_lib talvorinda_screens GTest::gtest_main)
target_compile_definitions(book_pages_test PRIVATE BOOK_ASSETS="${TALVORINDA_ASSETS}")
gtest_discover_tests(book_pages_test PROPERTIES LABELS book DISCOVERY_TIMEOUT 60)
