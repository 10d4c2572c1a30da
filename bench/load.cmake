# How long a host takes to load libtalvorinda.so and find its entries (dlopen with every symbol
# bound at once, as Android's loader does, then dlsym of the load entry and the renderer's
# natives): the median over many fresh processes. The library's own dependencies are linked into
# the bench, so only the library itself is timed, as on a phone whose system libraries are loaded
# already. Run: build-<you>/bin/load_bench [LIBRARY] [RUNS] (not part of the test suite).
add_executable(load_bench ${CMAKE_CURRENT_LIST_DIR}/load_bench.cpp)
target_compile_definitions(load_bench PRIVATE TALVORINDA_LIBRARY="$<TARGET_FILE:talvorinda>")
target_link_options(load_bench PRIVATE -Wl,--no-as-needed)
target_link_libraries(load_bench PRIVATE ${CMAKE_DL_LIBS} PNG::PNG Freetype::Freetype PkgConfig::MPG123
                      PkgConfig::SAMPLERATE PkgConfig::GLES2 PkgConfig::EGL)
add_dependencies(load_bench talvorinda)
