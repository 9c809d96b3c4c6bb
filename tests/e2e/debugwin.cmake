# A headless test play of the demo game with the debug window open.
add_test(NAME DebugWindowE2E.TestPlayOfTheDemo
         COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:vorn-player> -DMAKER=$<TARGET_FILE:vorn-make-demo>
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/debugwin -P ${CMAKE_CURRENT_LIST_DIR}/scripts/debugwin_run.cmake)
set_tests_properties(DebugWindowE2E.TestPlayOfTheDemo PROPERTIES TIMEOUT 180)
