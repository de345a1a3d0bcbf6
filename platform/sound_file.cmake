# The wave player's backends, on the sound files of sound/. Included from the top level,
# apart from the rest of platform/, because the player to nowhere builds without the
# editor.
find_package(PkgConfig REQUIRED)

# Sound to nowhere: a clock and the decoded file, for tests and builds without a device.
add_library(parlimo_wave_null OBJECT ${CMAKE_CURRENT_LIST_DIR}/null_wave_player.cpp)
target_link_libraries(parlimo_wave_null PUBLIC parlimo_sound_file)

if(PARLIMO_EDITOR)
  pkg_check_modules(SDL2_AUDIO REQUIRED IMPORTED_TARGET sdl2)
  add_library(parlimo_wave_sdl OBJECT ${CMAKE_CURRENT_LIST_DIR}/sdl_wave_player.cpp)
  target_link_libraries(parlimo_wave_sdl PUBLIC parlimo_sound_file PRIVATE PkgConfig::SDL2_AUDIO)
endif()
