# Benchmark of the 3D view (included from bench/CMakeLists.txt when the editor is built):
# draw_main_view shaded and as wireframe on the sample head tessellated to ~50,000
# vertices, which the sample generator writes into the build tree first.
# The editor's targets are defined after this folder; they are resolved at generation.
if(PARLIMO_EDITOR)
  set(PARLIMO_HEAD50K_DIR ${CMAKE_CURRENT_BINARY_DIR}/head50k)
  add_custom_command(
    OUTPUT ${PARLIMO_HEAD50K_DIR}/head.obj
    COMMAND parlimo-sample-head --scale 50k --out ${PARLIMO_HEAD50K_DIR}
    DEPENDS parlimo-sample-head
    COMMENT "Sample head at about 50,000 vertices for the viewport benchmark")
  add_custom_target(parlimo_bench_head50k DEPENDS ${PARLIMO_HEAD50K_DIR}/head.obj)

  add_executable(parlimo_bench_viewport bench_viewport.cpp)
  target_link_libraries(parlimo_bench_viewport PRIVATE parlimo_shell parlimo_platform_test benchmark::benchmark)
  target_compile_definitions(parlimo_bench_viewport PRIVATE PARLIMO_BENCH_HEAD="${PARLIMO_HEAD50K_DIR}/head.obj")
  add_dependencies(parlimo_bench_viewport parlimo_bench_head50k)
endif()
