# When the library says the picture next changes, and how far one frame moves the book.
add_executable(book_frame_contract_test ${CMAKE_CURRENT_LIST_DIR}/frame_contract_test.cpp)
target_include_directories(book_frame_contract_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(book_frame_contract_test PRIVATE talvorinda_runner_lib GTest::gtest_main)
target_compile_definitions(book_frame_contract_test PRIVATE BOOK_ASSETS="${TALVORINDA_ASSETS}")
gtest_discover_tests(book_frame_contract_test PROPERTIES LABELS book)
