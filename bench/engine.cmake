# Baselines for the engine's per-frame work: action updates, scene-tree visits, texture look-ups.
# Run: build-<you>/bin/eng_bench (not part of the test suite).
find_package(benchmark REQUIRED)
add_executable(eng_bench ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp)
target_link_libraries(eng_bench PRIVATE eng_scene benchmark::benchmark_main)
