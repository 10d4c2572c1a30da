# The renderer's figures on the book's busiest screens, headless: engine CPU and GL time per frame at
# two sizes, the same quads through SDL_Renderer's GLES2 backend, draw calls against texture
# changes, page build times, and the peak memory of a --pages run.
# Run: build-<you>/bin/render_bench (not part of the test suite; takes a few minutes, the animated
# pages most of them: `--benchmark_filter=animated` runs only those).
if(TARGET talvorinda_runner_render AND TARGET talvorinda-run)
  find_package(benchmark REQUIRED)
  add_executable(render_bench ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp)
  target_link_libraries(render_bench PRIVATE talvorinda_runner_render PkgConfig::SDL2 benchmark::benchmark)
  target_compile_definitions(render_bench PRIVATE TALVORINDA_RUNNER="$<TARGET_FILE:talvorinda-run>")
  add_dependencies(render_bench talvorinda-run)
endif()
