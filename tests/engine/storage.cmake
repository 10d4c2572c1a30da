add_executable(eng_store_test ${CMAKE_CURRENT_LIST_DIR}/store_test.cpp)
target_link_libraries(eng_store_test PRIVATE eng_storage GTest::gtest_main)
gtest_discover_tests(eng_store_test PROPERTIES LABELS engine)
