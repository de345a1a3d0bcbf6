# Benchmark of the pose tools (included from bench/CMakeLists.txt): the circle selection
# and the drag steps on the sample head tessellated to about 50,000 vertices.
if(NOT TARGET parlimo_bench_head50k)
  set(PARLIMO_HEAD50K_DIR ${CMAKE_CURRENT_BINARY_DIR}/head50k)
  add_custom_command(
    OUTPUT ${PARLIMO_HEAD50K_DIR}/head.obj
    COMMAND parlimo-sample-head --scale 50k --out ${PARLIMO_HEAD50K_DIR}
    DEPENDS parlimo-sample-head
    COMMENT "Sample head at about 50,000 vertices for the benchmarks")
  add_custom_target(parlimo_bench_head50k DEPENDS ${PARLIMO_HEAD50K_DIR}/head.obj)
endif()
add_executable(parlimo_bench_tools bench_tools.cpp)
target_link_libraries(parlimo_bench_tools PRIVATE parlimo_tools benchmark::benchmark)
target_compile_definitions(parlimo_bench_tools PRIVATE PARLIMO_BENCH_HEAD="${PARLIMO_HEAD50K_DIR}/head.obj")
add_dependencies(parlimo_bench_tools parlimo_bench_head50k)

# The drag as the editor runs it: the tool and the 3D view's redraw, offscreen.
if(PARLIMO_EDITOR)
  add_executable(parlimo_bench_sculpt_view bench_sculpt_view.cpp)
  target_link_libraries(parlimo_bench_sculpt_view PRIVATE parlimo_shell parlimo_platform_test parlimo_dialog_gtk parlimo_wave_sdl benchmark::benchmark)
  target_compile_definitions(parlimo_bench_sculpt_view PRIVATE PARLIMO_BENCH_HEAD="${PARLIMO_HEAD50K_DIR}/head.obj")
  add_dependencies(parlimo_bench_sculpt_view parlimo_bench_head50k)
endif()
