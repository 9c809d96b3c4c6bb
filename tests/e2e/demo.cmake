# Whole-program runs of the bundled demo game (tools/demo), headless.
set(VORN_DEMO_E2E_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/scripts/demo_run.cmake)
set(VORN_DEMO_CASES idle sub-key-tip)
# Talking to the elder needs map events that start on confirm and message and
# choice windows that wait for keys; the runs join as soon as both are built.
set(VORN_DEMO_WINDOWS 0)
if(EXISTS ${CMAKE_SOURCE_DIR}/src/text/ChoiceWindow.cpp AND EXISTS ${CMAKE_SOURCE_DIR}/src/map/MapServices.cpp)
  set(VORN_DEMO_WINDOWS 1)
  list(APPEND VORN_DEMO_CASES talk-yes talk-no)
endif()
# Frames show the greeting once the scene draws the characters and windows.
set(VORN_DEMO_DRAWS 0)
if(EXISTS ${CMAKE_SOURCE_DIR}/src/map/CharacterSprite.cpp)
  set(VORN_DEMO_DRAWS 1)
endif()
foreach(case IN LISTS VORN_DEMO_CASES)
  add_test(NAME DemoE2E.${case}
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:vorn-player> -DMAKER=$<TARGET_FILE:vorn-make-demo>
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/demo-${case} -DCASE=${case} -DWINDOWS=${VORN_DEMO_WINDOWS} -DDRAWS=${VORN_DEMO_DRAWS}
                   -P ${VORN_DEMO_E2E_SCRIPT})
  set_tests_properties(DemoE2E.${case} PROPERTIES TIMEOUT 180)
endforeach()
