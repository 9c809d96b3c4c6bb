# The SDL backend in a real window on a virtual X display. Skipped (return code
# 77) only when xvfb-run is not installed. Leak checking is off here: X11 and GL
# client libraries that SDL loads keep allocations past SDL_Quit.
set(VORN_XVFB_ENV "VORN_XVFB=1;VORN_HEADLESS=0;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")

add_test(NAME Desktop.SdlWindowUnderXvfb
         COMMAND sh -c "command -v xvfb-run >/dev/null 2>&1 || exit 77; exec xvfb-run -a \"$0\" --gtest_filter='SdlWindow.*'"
                 $<TARGET_FILE:test_platform>)
set_tests_properties(Desktop.SdlWindowUnderXvfb PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT "${VORN_XVFB_ENV}")

# The player keeps its settings beside itself; a run killed earlier leaves the
# start guard set, and the warning box it brings would wait for a click.
add_test(NAME Desktop.PlayerStartsAndEndsUnderXvfb
         COMMAND sh -c "command -v xvfb-run >/dev/null 2>&1 || exit 77; rm -f \"$(dirname \"$0\")/Game.ini\"; exec xvfb-run -a \"$0\""
                 $<TARGET_FILE:vorn-player>)
set_tests_properties(Desktop.PlayerStartsAndEndsUnderXvfb PROPERTIES SKIP_RETURN_CODE 77
                     ENVIRONMENT "${VORN_XVFB_ENV};VORN_FRAMES=5")
# It runs the default game beside the program, made by the shell's fixture.
set_tests_properties(Desktop.PlayerStartsAndEndsUnderXvfb PROPERTIES FIXTURES_REQUIRED vorn-default-game TIMEOUT 120)
