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
  target_link_libraries(parlimo_bench_viewport PRIVATE parlimo_shell parlimo_platform_test parlimo_dialog_gtk parlimo_wave_sdl benchmark::benchmark)
  target_compile_definitions(parlimo_bench_viewport PRIVATE PARLIMO_BENCH_HEAD="${PARLIMO_HEAD50K_DIR}/head.obj")
  add_dependencies(parlimo_bench_viewport parlimo_bench_head50k)
endif()

# Playback with sound and the preview on the real editor (scripts/bench-sound runs it):
# the frame shown against the frame heard, and a 300-frame capture. The buffer swap is
# wrapped at link time so that every presented frame is logged.
if(PARLIMO_EDITOR)
  add_executable(parlimo_bench_sound bench_sound.cpp)
  target_link_libraries(parlimo_bench_sound PRIVATE parlimo_shell parlimo_platform_test parlimo_dialog_gtk parlimo_wave_sdl)
  target_link_options(parlimo_bench_sound PRIVATE "-Wl,--wrap=_Z20swap_current_buffersv")
  target_compile_definitions(parlimo_bench_sound PRIVATE PARLIMO_SAMPLE_DIR="${CMAKE_SOURCE_DIR}/data/sample")
endif()

# Start-up with a model and its poses to the settled screen (scripts/run-sound-benchmark
# runs it on the sample and on a 200,000-vertex head). Swaps counted as for the sound's.
if(PARLIMO_EDITOR)
  add_executable(parlimo_bench_startup bench_startup.cpp)
  target_link_libraries(parlimo_bench_startup PRIVATE parlimo_shell parlimo_platform_test parlimo_dialog_gtk parlimo_wave_sdl)
  target_link_options(parlimo_bench_startup PRIVATE "-Wl,--wrap=_Z20swap_current_buffersv")
endif()
