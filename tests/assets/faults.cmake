# Every asset broken in each usual way, through the runner: in the sanitizer build only, since a
# crash or undefined behaviour is what it looks for. Random bytes are tried on a sample of the
# files here; tools/fuzz.sh runs the whole table (--all).
if(TALVORINDA_SANITIZE)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME asset_faults
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/asset_faults_test.py
            --runner $<TARGET_FILE:talvorinda-run> --assets ${TALVORINDA_ASSETS})
  # The longest test of this build: started first (see partial_frames_test).
  set_tests_properties(asset_faults PROPERTIES LABELS assets TIMEOUT 1200 COST 1000)
endif()
