# The pictures against the code that names them and the SVG sources that make them.
add_executable(pictures_test ${CMAKE_CURRENT_LIST_DIR}/pictures_test.cpp)
target_link_libraries(pictures_test PRIVATE eng_image GTest::gtest_main)
target_compile_definitions(pictures_test PRIVATE TALVORINDA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
gtest_discover_tests(pictures_test PROPERTIES LABELS assets)
