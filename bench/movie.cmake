# Benchmark of the movie (included from bench/CMakeLists.txt when the editor is built):
# the sample take at 1280 x 720 with its dialogue, as parlimo-cli movie writes it.
# Run it on one core: taskset -c 0 build/bench/parlimo_bench_movie.
if(PARLIMO_EDITOR)
  add_executable(parlimo_bench_movie bench_movie.cpp)
  target_link_libraries(parlimo_bench_movie PRIVATE parlimo_movie parlimo_wave_null benchmark::benchmark)
  target_compile_definitions(parlimo_bench_movie PRIVATE PARLIMO_SAMPLE_DIR="${CMAKE_SOURCE_DIR}/data/sample")
endif()
