# Whole-program runs of the bundled demo game (tools/demo), headless.
set(VORN_DEMO_E2E_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/scripts/demo_run.cmake)
foreach(case IN ITEMS idle sub-key-tip talk-yes talk-no flora-path guard-coins house-door save-continue save-refused save-over-too-large)
  add_test(NAME DemoE2E.${case}
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:vorn-player> -DMAKER=$<TARGET_FILE:vorn-make-demo>
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/demo-${case} -DCASE=${case}
                   -P ${VORN_DEMO_E2E_SCRIPT})
  set_tests_properties(DemoE2E.${case} PROPERTIES TIMEOUT 180)
endforeach()
