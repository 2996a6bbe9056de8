# The default --disc: until the demo disc content exists, a minimal disc folder
# holding PSP_GAME/USRDIR.
set(KZ6_DEMO_DISC ${CMAKE_BINARY_DIR}/demodisc)
add_custom_command(OUTPUT ${KZ6_DEMO_DISC}/PSP_GAME/USRDIR/.stamp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KZ6_DEMO_DISC}/PSP_GAME/USRDIR
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KZ6_DEMO_DISC}/PSP_GAME/SYSDIR
  COMMAND ${CMAKE_COMMAND} -E touch ${KZ6_DEMO_DISC}/PSP_GAME/USRDIR/.stamp
  COMMENT "Making the demo disc folder")
add_custom_target(demodisc ALL DEPENDS ${KZ6_DEMO_DISC}/PSP_GAME/USRDIR/.stamp)
add_dependencies(kz6 demodisc)
target_compile_definitions(kz6 PRIVATE KZ6_DEFAULT_DISC="${KZ6_DEMO_DISC}")
