# The scene graph, actions, director, textures and labels, each area in a file of its own, in one
# executable; labels are measured with the book's real font.
add_executable(eng_scene_graph_test
  ${CMAKE_CURRENT_LIST_DIR}/actions_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transform_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/draw_order_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/touch_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texture_cache_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/label_test.cpp)
target_compile_definitions(eng_scene_graph_test PRIVATE ENGINE_TEST_ASSETS="${TALVORINDA_ASSETS}")
target_link_libraries(eng_scene_graph_test PRIVATE eng_scene GTest::gtest_main)
gtest_discover_tests(eng_scene_graph_test PROPERTIES LABELS engine)
