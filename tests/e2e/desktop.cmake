# The SDL backend in a real window on a virtual X display. Skipped (return code
# 77) only when xvfb-run is not installed. Leak checking is off here: X11 and GL
# client libraries that SDL loads keep allocations past SDL_Quit.
set(VORN_XVFB_ENV "VORN_XVFB=1;VORN_HEADLESS=0;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")

add_test(NAME Desktop.SdlWindowUnderXvfb
         COMMAND sh -c "command -v xvfb-run >/dev/null 2>&1 || exit 77; exec xvfb-run -a \"$0\" --gtest_filter='SdlWindow.*'"
                 $<TARGET_FILE:test_platform>)
set_tests_properties(Desktop.SdlWindowUnderXvfb PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT "${VORN_XVFB_ENV}")

add_test(NAME Desktop.PlayerStartsAndEndsUnderXvfb
         COMMAND sh -c "command -v xvfb-run >/dev/null 2>&1 || exit 77; exec xvfb-run -a \"$0\""
                 $<TARGET_FILE:vorn-player>)
set_tests_properties(Desktop.PlayerStartsAndEndsUnderXvfb PROPERTIES SKIP_RETURN_CODE 77
                     ENVIRONMENT "${VORN_XVFB_ENV};VORN_FRAMES=5")
