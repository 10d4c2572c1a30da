# A narration-like MP3 (22.05 kHz mono at 48 kbit/s, where lame writes no length tag) with the
# Info frame tools/narrate.py adds, against copies cut short; and the committed narration. And a
# variable bit rate file without an Info frame that starts with 4 s of silence, so its first frames
# are small: nothing but its frames tells its length.
find_program(SOX_PROGRAM sox REQUIRED)
find_program(LAME_PROGRAM lame REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(mp3_length_dir ${CMAKE_CURRENT_BINARY_DIR}/fixtures/mp3_length)
add_custom_command(
  OUTPUT ${mp3_length_dir}/plain.mp3 ${mp3_length_dir}/headed.mp3
  COMMAND ${CMAKE_COMMAND} -E make_directory ${mp3_length_dir}
  COMMAND ${SOX_PROGRAM} -R -n -r 22050 -c 1 ${mp3_length_dir}/voice.wav synth 3 sine 300-900 vol 0.5
  COMMAND ${LAME_PROGRAM} --quiet -m m -b 48 --resample 22.05 ${mp3_length_dir}/voice.wav ${mp3_length_dir}/plain.mp3
  COMMAND ${CMAKE_COMMAND} -E copy ${mp3_length_dir}/plain.mp3 ${mp3_length_dir}/headed.mp3
  COMMAND ${Python3_EXECUTABLE} -c "import sys; sys.path.insert(0, sys.argv[1]); import narrate; narrate.add_length_header(sys.argv[2])"
          ${CMAKE_SOURCE_DIR}/tools ${mp3_length_dir}/headed.mp3
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/narrate.py
  VERBATIM)
add_custom_command(
  OUTPUT ${mp3_length_dir}/quiet_start.mp3
  COMMAND ${CMAKE_COMMAND} -E make_directory ${mp3_length_dir}
  COMMAND ${SOX_PROGRAM} -R -n -r 22050 -c 1 ${mp3_length_dir}/quiet_start.wav
          synth 6 sine 300-900 vol 0.5 pad 4 0
  COMMAND ${LAME_PROGRAM} --quiet -V 0 -t ${mp3_length_dir}/quiet_start.wav ${mp3_length_dir}/quiet_start.mp3
  VERBATIM)
add_custom_target(mp3_length_fixtures DEPENDS ${mp3_length_dir}/headed.mp3 ${mp3_length_dir}/quiet_start.mp3)

add_executable(eng_mp3_length_test ${CMAKE_CURRENT_LIST_DIR}/mp3_length_test.cpp)
target_link_libraries(eng_mp3_length_test PRIVATE eng_audio GTest::gtest_main)
target_compile_definitions(eng_mp3_length_test PRIVATE MP3_LENGTH_FIXTURES="${mp3_length_dir}"
                                                       BOOK_ASSETS="${TALVORINDA_ASSETS}")
add_dependencies(eng_mp3_length_test mp3_length_fixtures)
gtest_discover_tests(eng_mp3_length_test PROPERTIES LABELS engine)
