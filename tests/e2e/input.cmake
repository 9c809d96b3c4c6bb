# A headless whole-program run driven by a scripted input file.
add_test(NAME InputE2E.ScriptedDevicesDriveAHeadlessRun
         COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:vorn-player> -DMAKER=$<TARGET_FILE:vorn-make-game>
                 -DDEMO_MAKER=$<TARGET_FILE:vorn-make-demo> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/input-run
                 -P ${CMAKE_CURRENT_LIST_DIR}/scripts/input_run.cmake)
set_tests_properties(InputE2E.ScriptedDevicesDriveAHeadlessRun PROPERTIES TIMEOUT 240)

# The input poll over the SDL backend in a real window on a virtual X display
# (window scale and full screen), on a display of its own. Skipped (return
# code 77) only when Xvfb is not installed; leak checking is off as for the
# other desktop runs.
add_test(NAME Desktop.InputUnderXvfb
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/scripts/virtual-display.sh $<TARGET_FILE:test_shell>
                 --gtest_filter=InputDesktop.*)
set_tests_properties(Desktop.InputUnderXvfb PROPERTIES SKIP_RETURN_CODE 77
                     ENVIRONMENT "VORN_XVFB=1;VORN_HEADLESS=0;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")
# One virtual display at a time (see desktop.cmake).
set_tests_properties(Desktop.InputUnderXvfb PROPERTIES RESOURCE_LOCK xvfb)
