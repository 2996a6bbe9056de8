# The default --disc: the demo disc, built by mkdisc from tools/demodisc (its
# description, and the content that demodisc_content draws and composes).
set(KZ6_DEMO_DISC ${CMAKE_BINARY_DIR}/demodisc)
set(_demo_src ${CMAKE_BINARY_DIR}/demodisc-src)
add_executable(demodisc_content ${CMAKE_SOURCE_DIR}/tools/demodisc/content.cpp ${CMAKE_SOURCE_DIR}/tools/demodisc/banks.cpp
               ${CMAKE_SOURCE_DIR}/tools/demodisc/screens.cpp
               ${CMAKE_SOURCE_DIR}/tools/demodisc/screen_art.cpp ${CMAKE_SOURCE_DIR}/tools/demodisc/canvas.cpp
               ${CMAKE_SOURCE_DIR}/tools/demodisc/front_sounds.cpp
               ${CMAKE_SOURCE_DIR}/tools/demodisc/stage.cpp ${CMAKE_SOURCE_DIR}/tools/demodisc/items.cpp
               ${CMAKE_SOURCE_DIR}/tools/demodisc/bank_art.cpp)
target_link_libraries(demodisc_content PRIVATE mkdisc_lib PkgConfig::PNG)
add_custom_command(OUTPUT ${KZ6_DEMO_DISC}/PSP_GAME/USRDIR/.stamp
  COMMAND ${CMAKE_COMMAND} -E remove_directory ${KZ6_DEMO_DISC}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_demo_src}
  COMMAND $<TARGET_FILE:demodisc_content> ${_demo_src}/content
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/tools/demodisc/demodisc.txt ${_demo_src}/demodisc.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/tools/demodisc/progdata.txt ${_demo_src}/progdata.txt
  COMMAND $<TARGET_FILE:mkdisc> ${_demo_src}/demodisc.txt ${KZ6_DEMO_DISC}
  COMMAND $<TARGET_FILE:disccheck> ${KZ6_DEMO_DISC}
  COMMAND ${CMAKE_COMMAND} -E touch ${KZ6_DEMO_DISC}/PSP_GAME/USRDIR/.stamp
  DEPENDS demodisc_content mkdisc disccheck ${CMAKE_SOURCE_DIR}/tools/demodisc/demodisc.txt
          ${CMAKE_SOURCE_DIR}/tools/demodisc/progdata.txt
          ${CMAKE_SOURCE_DIR}/tools/demodisc/content.cpp ${CMAKE_SOURCE_DIR}/tools/demodisc/banks.cpp
          ${CMAKE_SOURCE_DIR}/tools/demodisc/screens.cpp ${CMAKE_SOURCE_DIR}/tools/demodisc/screen_art.cpp
          ${CMAKE_SOURCE_DIR}/tools/demodisc/canvas.cpp ${CMAKE_SOURCE_DIR}/tools/demodisc/front_sounds.cpp
          ${CMAKE_SOURCE_DIR}/tools/demodisc/stage.cpp ${CMAKE_SOURCE_DIR}/tools/demodisc/items.cpp
  COMMENT "Making the demo disc")
add_custom_target(demodisc ALL DEPENDS ${KZ6_DEMO_DISC}/PSP_GAME/USRDIR/.stamp)
add_dependencies(kz6 demodisc)
target_compile_definitions(kz6_program PRIVATE KZ6_DEFAULT_DISC="${KZ6_DEMO_DISC}")
