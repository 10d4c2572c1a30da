# Read-along and turning by itself, through the runner's sessions on the book's own narration.
add_executable(book_reading_test ${CMAKE_CURRENT_LIST_DIR}/reading_test.cpp)
target_include_directories(book_reading_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(book_reading_test PRIVATE talvorinda_runner_lib GTest::gtest_main)
target_compile_definitions(book_reading_test PRIVATE BOOK_ASSETS="${TALVORINDA_ASSETS}")
gtest_discover_tests(book_reading_test PROPERTIES LABELS book)

# The runner's and the window player's options (the player refuses bad values before any window).
if(TARGET talvorinda-run)
  set(reading_player "")
  if(TARGET talvorinda_player)
    set(reading_player $<TARGET_FILE:talvorinda_player>)
  endif()
  add_test(NAME reading_options_cli
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/reading_options_cli_test.sh $<TARGET_FILE:talvorinda-run> ${reading_player})
  set_tests_properties(reading_options_cli PROPERTIES LABELS book TIMEOUT 60)
endif()
