# The narration MP3s against the library's captions and the manifest tools/narrate.py writes.
add_executable(mp3_probe ${CMAKE_CURRENT_LIST_DIR}/mp3_probe.cpp)
target_link_libraries(mp3_probe PRIVATE eng_audio)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME narration_assets
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/narration_test.py
          --runner $<TARGET_FILE:talvorinda-run> --probe $<TARGET_FILE:mp3_probe>
          --assets ${TALVORINDA_ASSETS})
set_tests_properties(narration_assets PROPERTIES LABELS assets TIMEOUT 120)

# The narration tool's word matching and its refusal of bad word times (no voice needed).
add_test(NAME narration_word_times
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/narrate_words_test.py --tool ${CMAKE_SOURCE_DIR}/tools/narrate.py)
set_tests_properties(narration_word_times PROPERTIES LABELS assets TIMEOUT 60)
