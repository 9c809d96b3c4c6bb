# The SDL backend in a real window on a virtual X display. Skipped (return code
# 77) only when xvfb-run is not installed. Leak checking is off here: X11 and GL
# client libraries that SDL loads keep allocations past SDL_Quit.
set(VORN_XVFB_ENV "VORN_XVFB=1;VORN_HEADLESS=0;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")

add_test(NAME Desktop.SdlWindowUnderXvfb
         COMMAND sh -c "command -v xvfb-run >/dev/null 2>&1 || exit 77; exec xvfb-run -a \"$0\" --gtest_filter='SdlWindow.*'"
                 $<TARGET_FILE:test_platform>)
set_tests_properties(Desktop.SdlWindowUnderXvfb PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT "${VORN_XVFB_ENV}")

# The player in a window for five frames on the default game, writing its settings into its own write folder (never the one the
# headless runs use): a clean end leaves Game.ini there with the start guard
# cleared.
add_test(NAME Desktop.PlayerStartsAndEndsUnderXvfb
         COMMAND sh -c "command -v xvfb-run >/dev/null 2>&1 || exit 77; exec xvfb-run -a \"$0\" \"$@\""
                 ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:vorn-player> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/desktop-run
                 -DEXPECT_CODE=0 "-DENV=VORN_FRAMES=5|VORN_WRITE_DIR=%WORK%" -DEXPECT_FILES=Game.ini
                 -DARGS=${CMAKE_CURRENT_BINARY_DIR}/e2e/default-game
                 "-DEXPECT_INI=^Start=0" -P ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/RunPlayer.cmake)
set_tests_properties(Desktop.PlayerStartsAndEndsUnderXvfb PROPERTIES SKIP_RETURN_CODE 77
                     ENVIRONMENT "${VORN_XVFB_ENV}")
# It runs the default game, made by the shell's fixture.
set_tests_properties(Desktop.PlayerStartsAndEndsUnderXvfb PROPERTIES FIXTURES_REQUIRED vorn-default-game TIMEOUT 120)

# The X server killed under a playing game: an orderly end, not Xlib's exit().
add_test(NAME Desktop.LostDisplayEndsThePlayerInOrder
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/display_lost.sh $<TARGET_FILE:vorn-player>
                 ${CMAKE_CURRENT_BINARY_DIR}/e2e/default-game ${CMAKE_CURRENT_BINARY_DIR}/e2e/display-lost)
set_tests_properties(Desktop.LostDisplayEndsThePlayerInOrder PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
                     ENVIRONMENT "${VORN_XVFB_ENV}" FIXTURES_REQUIRED vorn-default-game)

# xvfb-run -a picks its display number by looking for a free one, and two runs
# that start together can pick the same one: the later server fails and its
# test talks to the other's display, which then goes away under it. One
# virtual display at a time.
set_tests_properties(Desktop.SdlWindowUnderXvfb Desktop.PlayerStartsAndEndsUnderXvfb
                     Desktop.LostDisplayEndsThePlayerInOrder PROPERTIES RESOURCE_LOCK xvfb)
