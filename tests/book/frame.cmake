# The page frame, the heroine figure and the closing page, driven through the runner's sessions.
# A short tone stands in for a narration where a test reads the music channel's position.
find_program(SOX_PROGRAM sox REQUIRED)
find_program(LAME_PROGRAM lame REQUIRED)
set(book_tone ${CMAKE_CURRENT_BINARY_DIR}/fixtures/narration_tone.mp3)
add_custom_command(
  OUTPUT ${book_tone}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/fixtures
  COMMAND ${SOX_PROGRAM} -n -r 44100 -c 1 ${CMAKE_CURRENT_BINARY_DIR}/fixtures/narration_tone.wav
          synth 4 sine 330 vol 0.5
  COMMAND ${LAME_PROGRAM} --quiet ${CMAKE_CURRENT_BINARY_DIR}/fixtures/narration_tone.wav ${book_tone}
  VERBATIM)
add_custom_target(book_frame_fixtures DEPENDS ${book_tone})

add_executable(book_frame_test
  ${CMAKE_CURRENT_LIST_DIR}/frame_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/figure_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/closing_test.cpp)
target_include_directories(book_frame_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(book_frame_test PRIVATE talvorinda_runner_lib GTest::gtest_main)
target_compile_definitions(book_frame_test PRIVATE BOOK_ASSETS="${TALVORINDA_ASSETS}" BOOK_TONE="${book_tone}")
add_dependencies(book_frame_test book_frame_fixtures)
gtest_discover_tests(book_frame_test PROPERTIES LABELS book)
