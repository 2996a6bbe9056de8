# The default --disc: the demo disc, built by mkdisc from tools/demodisc (its
# description, and the content that demodisc_content draws and composes).
set(KZ6_DEMO_DISC ${CMAKE_BINARY_DIR}/demodisc)
set(_demo_src ${CMAKE_BINARY_DIR}/demodisc-src)
# The drawing and composing code is a library, so that tests can look at
# what it draws; the command is content.cpp.
add_library(demodisc_lib STATIC ${CMAKE_SOURCE_DIR}/tools/demodisc/banks.cpp
               ${CMAKE_SOURCE_DIR}/tools/demodisc/screens.cpp
               ${CMAKE_SOURCE_DIR}/tools/demodisc/screen_art.cpp ${CMAKE_SOURCE_DIR}/tools/demodisc/canvas.cpp
               ${CMAKE_SOURCE_DIR}/tools/demodisc/end_art.cpp
               ${CMAKE_SOURCE_DIR}/tools/demodisc/front_sounds.cpp ${CMAKE_SOURCE_DIR}/tools/demodisc/result_sounds.cpp
               ${CMAKE_SOURCE_DIR}/tools/demodisc/stage.cpp ${CMAKE_SOURCE_DIR}/tools/demodisc/items.cpp
               ${CMAKE_SOURCE_DIR}/tools/demodisc/bank_art.cpp ${CMAKE_SOURCE_DIR}/tools/demodisc/figure.cpp
               ${CMAKE_SOURCE_DIR}/tools/demodisc/player_art.cpp ${CMAKE_SOURCE_DIR}/tools/demodisc/soldier_art.cpp
               ${CMAKE_SOURCE_DIR}/tools/demodisc/prop_art.cpp ${CMAKE_SOURCE_DIR}/tools/demodisc/heli_art.cpp
               ${CMAKE_SOURCE_DIR}/tools/demodisc/mission.cpp ${CMAKE_SOURCE_DIR}/tools/demodisc/runtime_palettes.cpp
               ${CMAKE_SOURCE_DIR}/tools/demodisc/vehicle_art.cpp ${CMAKE_SOURCE_DIR}/tools/demodisc/ride_art.cpp ${CMAKE_SOURCE_DIR}/tools/demodisc/boss_art.cpp
               ${CMAKE_SOURCE_DIR}/tools/demodisc/alien_art.cpp
               ${CMAKE_SOURCE_DIR}/tools/demodisc/foot_art.cpp
               ${CMAKE_SOURCE_DIR}/tools/demodisc/miner_art.cpp
               ${CMAKE_SOURCE_DIR}/tools/demodisc/later_art.cpp
               ${CMAKE_SOURCE_DIR}/tools/demodisc/tank_art.cpp
               ${CMAKE_SOURCE_DIR}/tools/demodisc/craft_art.cpp)
target_link_libraries(demodisc_lib PUBLIC mkdisc_lib glue)
add_executable(demodisc_content ${CMAKE_SOURCE_DIR}/tools/demodisc/content.cpp)
target_link_libraries(demodisc_content PRIVATE demodisc_lib PkgConfig::PNG)
# Two discs from the same tools: the demo disc (the default --disc, its
# mission) and the fixture base, the milestone's earlier content, which the
# end-to-end fixture discs are written from so that the mission's growth
# leaves their runs alone.
set(_demo_deps demodisc_content mkdisc disccheck ${CMAKE_SOURCE_DIR}/tools/demodisc/demodisc.txt
    ${CMAKE_SOURCE_DIR}/tools/demodisc/progdata.txt)
function(kz6_make_disc disc src comment check)
  set(stamp ${disc}/PSP_GAME/USRDIR/.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E remove_directory ${disc}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${src}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/tools/demodisc/demodisc.txt ${src}/demodisc.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/tools/demodisc/progdata.txt ${src}/progdata.txt
    COMMAND $<TARGET_FILE:demodisc_content> ${ARGN} ${src}/content ${src}/progdata.txt ${src}/demodisc.txt
    COMMAND $<TARGET_FILE:mkdisc> ${src}/demodisc.txt ${disc}
    COMMAND $<TARGET_FILE:disccheck> ${check} ${disc}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${_demo_deps}
    COMMENT ${comment})
endfunction()
kz6_make_disc(${KZ6_DEMO_DISC} ${_demo_src} "Making the demo disc" --mission)
set(KZ6_BASE_DISC ${CMAKE_BINARY_DIR}/basedisc)
set(KZ6_BASE_SOURCE ${CMAKE_BINARY_DIR}/basedisc-src)
kz6_make_disc(${KZ6_BASE_DISC} ${KZ6_BASE_SOURCE} "Making the fixture base disc" "" --base)
add_custom_target(demodisc ALL DEPENDS ${KZ6_DEMO_DISC}/PSP_GAME/USRDIR/.stamp ${KZ6_BASE_DISC}/PSP_GAME/USRDIR/.stamp)
add_dependencies(kz6 demodisc)
target_compile_definitions(kz6_program PRIVATE KZ6_DEFAULT_DISC="${KZ6_DEMO_DISC}")
