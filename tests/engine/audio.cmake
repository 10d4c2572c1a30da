# Audio tests decode real MP3s made here at build time: sox writes tones, lame encodes them.
find_program(SOX_PROGRAM sox REQUIRED)
find_program(LAME_PROGRAM lame REQUIRED)
set(audio_fixture_dir ${CMAKE_CURRENT_BINARY_DIR}/fixtures/audio)
set(audio_fixture_files)
# name, sample rate, channels, seconds, tone (Hz)
foreach(fixture tone44k_mono:44100:1:1.5:440 tone22k_mono:22050:1:1.5:440 tone16k_mono:16000:1:1.5:440
             tone48k_stereo:48000:2:1.5:440 blip:44100:1:0.3:440 high22k_mono:22050:1:2:7000)
  string(REPLACE ":" ";" fixture ${fixture})
  list(GET fixture 0 name)
  list(GET fixture 1 rate)
  list(GET fixture 2 channels)
  list(GET fixture 3 seconds)
  list(GET fixture 4 tone)
  add_custom_command(
    OUTPUT ${audio_fixture_dir}/${name}.mp3 ${audio_fixture_dir}/${name}.wav
    COMMAND ${CMAKE_COMMAND} -E make_directory ${audio_fixture_dir}
    COMMAND ${SOX_PROGRAM} -n -r ${rate} -c ${channels} ${audio_fixture_dir}/${name}.wav
            synth ${seconds} sine ${tone} vol 0.5
    COMMAND ${LAME_PROGRAM} --quiet ${audio_fixture_dir}/${name}.wav ${audio_fixture_dir}/${name}.mp3
    VERBATIM)
  list(APPEND audio_fixture_files ${audio_fixture_dir}/${name}.mp3)
endforeach()
add_custom_target(eng_audio_fixtures DEPENDS ${audio_fixture_files})

add_executable(eng_audio_test ${CMAKE_CURRENT_LIST_DIR}/audio_test.cpp)
target_link_libraries(eng_audio_test PRIVATE eng_audio GTest::gtest_main)
target_compile_definitions(eng_audio_test PRIVATE AUDIO_FIXTURES="${audio_fixture_dir}")
add_dependencies(eng_audio_test eng_audio_fixtures)
gtest_discover_tests(eng_audio_test PROPERTIES LABELS engine)
