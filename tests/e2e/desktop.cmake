# The SDL backend in a real window on a virtual X display, each run on a
# display of its own that is ready before the run starts
# (scripts/virtual-display.sh). Skipped (return code 77) only when Xvfb is not
# installed. Leak checking is off here: X11 and GL client libraries that SDL
# loads keep allocations past SDL_Quit.
set(VORN_XVFB_ENV "VORN_XVFB=1;VORN_HEADLESS=0;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")
set(VORN_VIRTUAL_DISPLAY sh ${CMAKE_CURRENT_LIST_DIR}/scripts/virtual-display.sh)

add_test(NAME Desktop.SdlWindowUnderXvfb
         COMMAND ${VORN_VIRTUAL_DISPLAY} $<TARGET_FILE:test_platform> --gtest_filter=SdlWindow.*)
set_tests_properties(Desktop.SdlWindowUnderXvfb PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT "${VORN_XVFB_ENV}")

# The game's title in the title bar under a window manager, for titles
# outside ASCII (the en dash, Japanese, accented letters): both of the
# window's names, as xprop reads them.
add_test(NAME Desktop.WindowTitleUnderAWindowManager
         COMMAND ${VORN_VIRTUAL_DISPLAY} $<TARGET_FILE:test_shell> --gtest_filter=WindowTitleRun.*)
set_tests_properties(Desktop.WindowTitleUnderAWindowManager PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
                     ENVIRONMENT "${VORN_XVFB_ENV}")

# Titles of megabytes (bytes that are no UTF-8, ASCII, every byte value): the
# player plays its frames and ends as it should, and the title bar holds the
# title's start.
add_test(NAME Desktop.HugeWindowTitlePlaysOn
         COMMAND ${VORN_VIRTUAL_DISPLAY} $<TARGET_FILE:test_shell> --gtest_filter=HugeWindowTitleRun.*)
set_tests_properties(Desktop.HugeWindowTitlePlaysOn PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
                     ENVIRONMENT "${VORN_XVFB_ENV}")

# The player in a window for five frames on the default game, writing its settings into its own write folder (never the one the
# headless runs use): a clean end leaves Game.ini there with the start guard
# cleared.
add_test(NAME Desktop.PlayerStartsAndEndsUnderXvfb
         COMMAND ${VORN_VIRTUAL_DISPLAY} ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:vorn-player> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/desktop-run
                 -DEXPECT_CODE=0 "-DENV=VORN_FRAMES=5|VORN_WRITE_DIR=%WORK%" -DEXPECT_FILES=Game.ini
                 -DARGS=${CMAKE_CURRENT_BINARY_DIR}/e2e/default-game
                 "-DEXPECT_INI=^Start=0" -P ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/RunPlayer.cmake)
set_tests_properties(Desktop.PlayerStartsAndEndsUnderXvfb PROPERTIES SKIP_RETURN_CODE 77
                     ENVIRONMENT "${VORN_XVFB_ENV}")
# It runs the default game, made by the shell's fixture.
set_tests_properties(Desktop.PlayerStartsAndEndsUnderXvfb PROPERTIES FIXTURES_REQUIRED vorn-default-game TIMEOUT 120)

# A display that is named but does not answer (no server, a dead Wayland
# socket, a server that refuses the connection): the player ends at once with
# exit code 2 and names the display. It starts a virtual X server of its own.
add_test(NAME Desktop.DisplayThatDoesNotAnswerEndsAtOnce
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/dead_display.sh $<TARGET_FILE:vorn-player>
                 ${CMAKE_CURRENT_BINARY_DIR}/e2e/default-game ${CMAKE_CURRENT_BINARY_DIR}/e2e/dead-display)
set_tests_properties(Desktop.DisplayThatDoesNotAnswerEndsAtOnce PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 150
                     FIXTURES_REQUIRED vorn-default-game ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# A box shown in the game's window on a display without a window manager
# answers Return, Space and Escape pressed on that display (xdotool).
add_test(NAME Desktop.BoxAnswersKeysWithoutWindowManager
         COMMAND ${VORN_VIRTUAL_DISPLAY} sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/box_keys.sh $<TARGET_FILE:vorn-player>
                 $<TARGET_FILE:vorn-make-game> ${CMAKE_CURRENT_BINARY_DIR}/e2e/box-keys)
set_tests_properties(Desktop.BoxAnswersKeysWithoutWindowManager PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 150
                     ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# Under a window manager the window comes back to the place the user gave it
# when F11 switches full screen on and off.
add_test(NAME Desktop.LeavingFullScreenUnderAWindowManagerKeepsThePlace
         COMMAND ${VORN_VIRTUAL_DISPLAY} sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/fullscreen_wm.sh $<TARGET_FILE:vorn-player>
                 $<TARGET_FILE:vorn-make-game> ${CMAKE_CURRENT_BINARY_DIR}/e2e/fullscreen-wm)
set_tests_properties(Desktop.LeavingFullScreenUnderAWindowManagerKeepsThePlace PROPERTIES SKIP_RETURN_CODE 77
                     TIMEOUT 120 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# Without a window manager F11 covers the monitor every time, not only the
# first, and the window comes back to its place and size; a game that starts in
# full screen switches as right.
add_test(NAME Desktop.FullScreenCoversTheMonitorEveryTimeWithoutAWindowManager
         COMMAND ${VORN_VIRTUAL_DISPLAY} sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/fullscreen_bare.sh $<TARGET_FILE:vorn-player>
                 $<TARGET_FILE:vorn-make-game> ${CMAKE_CURRENT_BINARY_DIR}/e2e/fullscreen-bare)
set_tests_properties(Desktop.FullScreenCoversTheMonitorEveryTimeWithoutAWindowManager PROPERTIES SKIP_RETURN_CODE 77
                     TIMEOUT 150 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# Four movies play in a window, decoded on their own threads, and the player
# ends in order with them still playing.
add_test(NAME Desktop.MoviesPlayInAWindowOnTheirOwnThreads
         COMMAND ${VORN_VIRTUAL_DISPLAY} sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/movies_window.sh $<TARGET_FILE:vorn-player>
                 $<TARGET_FILE:vorn-make-game> ${CMAKE_CURRENT_BINARY_DIR}/e2e/movies-window)
set_tests_properties(Desktop.MoviesPlayInAWindowOnTheirOwnThreads PROPERTIES SKIP_RETURN_CODE 77
                     TIMEOUT 300 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
# The same on a machine that gives the player no thread (VORN_NO_THREADS=1):
# the movies are decoded on the main thread, and the player ends in order.
add_test(NAME Desktop.MoviesPlayInAWindowWithoutThreads
         COMMAND ${VORN_VIRTUAL_DISPLAY} sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/movies_window.sh $<TARGET_FILE:vorn-player>
                 $<TARGET_FILE:vorn-make-game> ${CMAKE_CURRENT_BINARY_DIR}/e2e/movies-window-no-threads)
set_tests_properties(Desktop.MoviesPlayInAWindowWithoutThreads PROPERTIES SKIP_RETURN_CODE 77
                     TIMEOUT 300 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;VORN_NO_THREADS=1")

# A movie its decoder cannot keep up with (three busy loops on the player's one
# core) steps from keyframe to keyframe: its picture, read off the screen,
# never lags by more than a keyframe's distance and half a second. Run
# alone: other tests on that core would take the share it gives the player.
add_test(NAME Desktop.AMovieThatCannotKeepUpStepsFromKeyframeToKeyframe
         COMMAND ${VORN_VIRTUAL_DISPLAY} sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/movie_lag_window.sh $<TARGET_FILE:vorn-player>
                 $<TARGET_FILE:vorn-make-game> $<TARGET_FILE:vorn-screen-time> ${CMAKE_CURRENT_BINARY_DIR}/e2e/movie-lag)
set_tests_properties(Desktop.AMovieThatCannotKeepUpStepsFromKeyframeToKeyframe PROPERTIES SKIP_RETURN_CODE 77 RUN_SERIAL TRUE
                     TIMEOUT 300 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# A movie shown and sought in the command after its show: the first picture
# read off the screen is of the place sought, never one before it, and the
# pictures after it come in order to the movie's last; with threads and
# without (VORN_NO_THREADS=1: the frames do the work on the main thread).
add_test(NAME Desktop.AMovieShownAndSoughtShowsThePlaceSought
         COMMAND ${VORN_VIRTUAL_DISPLAY} sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/movie_seek_window.sh $<TARGET_FILE:vorn-player>
                 $<TARGET_FILE:vorn-make-game> $<TARGET_FILE:vorn-screen-time> ${CMAKE_CURRENT_BINARY_DIR}/e2e/movie-seek)
set_tests_properties(Desktop.AMovieShownAndSoughtShowsThePlaceSought PROPERTIES SKIP_RETURN_CODE 77
                     TIMEOUT 300 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
add_test(NAME Desktop.AMovieShownAndSoughtWithoutThreadsShowsThePlaceSought
         COMMAND ${VORN_VIRTUAL_DISPLAY} sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/movie_seek_window.sh $<TARGET_FILE:vorn-player>
                 $<TARGET_FILE:vorn-make-game> $<TARGET_FILE:vorn-screen-time> ${CMAKE_CURRENT_BINARY_DIR}/e2e/movie-seek-no-threads)
set_tests_properties(Desktop.AMovieShownAndSoughtWithoutThreadsShowsThePlaceSought PROPERTIES SKIP_RETURN_CODE 77
                     TIMEOUT 300 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;VORN_NO_THREADS=1")

# F11 tapped four times while a 1080p movie plays, the player on two cores
# with a busy loop of the same priority on each: every tap switches full
# screen on or off within half a second (the window's state as the window
# manager sets it), none lost, none taken twice. The sanitized build draws
# about three times slower, and its full-screen frames wait on the X server
# for a picture four times the size: one loop, within a second. Run alone:
# other tests on those cores would take more than the load it states.
if(VORN_SANITIZE)
  set(VORN_F11_LOAD 1 1000)
else()
  set(VORN_F11_LOAD 2 500)
endif()
add_test(NAME Desktop.F11DuringAHeavyMovieSwitchesWithinHalfASecond
         COMMAND ${VORN_VIRTUAL_DISPLAY} sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/f11_movie_window.sh $<TARGET_FILE:vorn-player>
                 $<TARGET_FILE:vorn-make-game> ${CMAKE_CURRENT_BINARY_DIR}/e2e/f11-movie ${VORN_F11_LOAD})
set_tests_properties(Desktop.F11DuringAHeavyMovieSwitchesWithinHalfASecond PROPERTIES SKIP_RETURN_CODE 77 RUN_SERIAL TRUE
                     TIMEOUT 300 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# Alt+F4 ends the game through its shutdown, with and without a window manager.
add_test(NAME Desktop.AltF4EndsTheGameWithAndWithoutAWindowManager
         COMMAND ${VORN_VIRTUAL_DISPLAY} sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/alt_f4.sh $<TARGET_FILE:vorn-player>
                 $<TARGET_FILE:vorn-make-game> ${CMAKE_CURRENT_BINARY_DIR}/e2e/alt-f4)
set_tests_properties(Desktop.AltF4EndsTheGameWithAndWithoutAWindowManager PROPERTIES SKIP_RETURN_CODE 77
                     TIMEOUT 150 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# The X server killed under a playing game: an orderly end, not Xlib's exit().
add_test(NAME Desktop.LostDisplayEndsThePlayerInOrder
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/display_lost.sh $<TARGET_FILE:vorn-player>
                 ${CMAKE_CURRENT_BINARY_DIR}/e2e/default-game ${CMAKE_CURRENT_BINARY_DIR}/e2e/display-lost)
set_tests_properties(Desktop.LostDisplayEndsThePlayerInOrder PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
                     ENVIRONMENT "${VORN_XVFB_ENV}" FIXTURES_REQUIRED vorn-default-game)

# The connection cut inside a draw into the window: the draw never goes on
# past the call that met the loss. The display stays dead for that program,
# which runs this test alone.
add_test(NAME Desktop.ALossInsideADrawNeverReturnsIntoIt
         COMMAND ${VORN_VIRTUAL_DISPLAY} $<TARGET_FILE:test_platform> --gtest_filter=SdlDisplayLoss.*)
set_tests_properties(Desktop.ALossInsideADrawNeverReturnsIntoIt PROPERTIES SKIP_RETURN_CODE 77
                     ENVIRONMENT "${VORN_XVFB_ENV}")

# The same through GL, eight times over: a GL driver that met the lost
# connection inside a present crashed in some tries only.
add_test(NAME Desktop.LostDisplayEndsThePlayerInOrderThroughGL
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/display_lost_gl.sh $<TARGET_FILE:vorn-player>
                 ${CMAKE_CURRENT_BINARY_DIR}/e2e/default-game ${CMAKE_CURRENT_BINARY_DIR}/e2e/display-lost-gl 8)
set_tests_properties(Desktop.LostDisplayEndsThePlayerInOrderThroughGL PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600
                     ENVIRONMENT "${VORN_XVFB_ENV}" FIXTURES_REQUIRED vorn-default-game)

# The X server killed while a box in the window waits for an answer: the box
# stands cancelled and the player ends in order, not waiting for ever.
add_test(NAME Desktop.LostDisplayUnderABoxEndsThePlayerInOrder
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/display_lost_box.sh $<TARGET_FILE:vorn-player>
                 $<TARGET_FILE:vorn-make-game> ${CMAKE_CURRENT_BINARY_DIR}/e2e/display-lost-box)
set_tests_properties(Desktop.LostDisplayUnderABoxEndsThePlayerInOrder PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
                     ENVIRONMENT "${VORN_XVFB_ENV}")

# A loop of slow saves that keeps one frame from ending: Alt+F4 on the window
# still ends the game within moments, exit 0, the slot whole.
add_test(NAME Desktop.AltF4EndsALongFrameOfSaves
         COMMAND ${VORN_VIRTUAL_DISPLAY} $<TARGET_FILE:test_shell> --gtest_filter=LongFrameWindow.*)
set_tests_properties(Desktop.AltF4EndsALongFrameOfSaves PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 400
                     RESOURCE_LOCK xvfb ENVIRONMENT "${VORN_XVFB_ENV}")

# One virtual display at a time: each has a number of its own, but the
# window tests wait on the X server, and two servers on a busy machine only
# make both slower.
set_tests_properties(Desktop.SdlWindowUnderXvfb Desktop.PlayerStartsAndEndsUnderXvfb
                     Desktop.DisplayThatDoesNotAnswerEndsAtOnce Desktop.BoxAnswersKeysWithoutWindowManager
                     Desktop.LeavingFullScreenUnderAWindowManagerKeepsThePlace Desktop.LostDisplayEndsThePlayerInOrder
                     Desktop.LostDisplayEndsThePlayerInOrderThroughGL Desktop.ALossInsideADrawNeverReturnsIntoIt
                     Desktop.FullScreenCoversTheMonitorEveryTimeWithoutAWindowManager
                     Desktop.AltF4EndsTheGameWithAndWithoutAWindowManager
                     Desktop.LostDisplayUnderABoxEndsThePlayerInOrder PROPERTIES RESOURCE_LOCK xvfb)

# The X server killed while the first start-up box waits, before the game's
# window exists: the start-up ends in the player's words, with the exit code
# of a start-up without a display, and nothing half-written.
add_test(NAME Desktop.LostDisplayUnderTheFirstStartupBoxEndsInOrder
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/display_lost_first_box.sh $<TARGET_FILE:vorn-player>
                 $<TARGET_FILE:vorn-make-game> ${CMAKE_CURRENT_BINARY_DIR}/e2e/display-lost-first-box)
set_tests_properties(Desktop.LostDisplayUnderTheFirstStartupBoxEndsInOrder PROPERTIES SKIP_RETURN_CODE 77
                     TIMEOUT 120 ENVIRONMENT "${VORN_XVFB_ENV}" RESOURCE_LOCK xvfb)
