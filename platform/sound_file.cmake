# Sound files and the wave player's backends. Included from the top level, apart from
# the rest of platform/, because the batch tool reads sound files in builds without
# the editor. parlimo_sound_file needs libsndfile only.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
add_library(parlimo_sound_file STATIC ${CMAKE_CURRENT_LIST_DIR}/sound_file.cpp)
target_include_directories(parlimo_sound_file PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(parlimo_sound_file PRIVATE PkgConfig::SNDFILE)

# Sound to nowhere: a clock and the decoded file, for tests and builds without a device.
add_library(parlimo_wave_null OBJECT ${CMAKE_CURRENT_LIST_DIR}/null_wave_player.cpp)
target_link_libraries(parlimo_wave_null PUBLIC parlimo_sound_file)

if(PARLIMO_EDITOR)
  pkg_check_modules(SDL2_AUDIO REQUIRED IMPORTED_TARGET sdl2)
  pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)
  add_library(parlimo_wave_sdl OBJECT ${CMAKE_CURRENT_LIST_DIR}/sdl_wave_player.cpp)
  target_link_libraries(parlimo_wave_sdl PUBLIC parlimo_sound_file PRIVATE PkgConfig::SDL2_AUDIO PkgConfig::SAMPLERATE)
endif()
