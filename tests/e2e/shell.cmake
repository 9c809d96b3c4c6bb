# Whole-program runs of the player, headless, on game folders made by our writer.
set(VORN_SHELL_E2E_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/scripts/shell_run.cmake)

# name, frame rate, extra writer flag, expected outcome (ok / missing-folder / no-common-events)
foreach(rate 20 30 60)
  add_test(NAME ShellE2E.RunsThreeHundredFramesAt${rate}
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:vorn-player> -DMAKER=$<TARGET_FILE:vorn-make-game>
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/shell-${rate} -DRATE=${rate} -DCASE=ok
                   -P ${VORN_SHELL_E2E_SCRIPT})
endforeach()
add_test(NAME ShellE2E.MissingGameFolderStops
         COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:vorn-player> -DMAKER=$<TARGET_FILE:vorn-make-game>
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/shell-missing -DRATE=60 -DCASE=missing-folder
                 -P ${VORN_SHELL_E2E_SCRIPT})
add_test(NAME ShellE2E.MissingCommonEventsStops
         COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:vorn-player> -DMAKER=$<TARGET_FILE:vorn-make-game>
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/shell-nocommon -DRATE=60 -DCASE=no-common-events
                 -P ${VORN_SHELL_E2E_SCRIPT})
add_test(NAME ShellE2E.DamagedCommonEventsStopCleanly
         COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:vorn-player> -DMAKER=$<TARGET_FILE:vorn-make-game>
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/shell-damagedcommon -DRATE=60 -DCASE=damaged-common-events
                 -P ${VORN_SHELL_E2E_SCRIPT})
add_test(NAME ShellE2E.PackedMapsOutsideTheProgramFolder
         COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:vorn-player> -DMAKER=$<TARGET_FILE:vorn-make-game>
                 -DPACKER=$<TARGET_FILE:vorn-pack> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/shell-packed -DRATE=60
                 -DCASE=packed-maps -P ${VORN_SHELL_E2E_SCRIPT})
set_tests_properties(ShellE2E.PackedMapsOutsideTheProgramFolder PROPERTIES TIMEOUT 120)
foreach(case start-flag init-fails)
  add_test(NAME ShellE2E.StartGuard-${case}
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:vorn-player> -DMAKER=$<TARGET_FILE:vorn-make-game>
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/shell-${case} -DRATE=30 -DCASE=${case}
                   -P ${VORN_SHELL_E2E_SCRIPT})
  set_tests_properties(ShellE2E.StartGuard-${case} PROPERTIES TIMEOUT 120)
endforeach()
# A fatal data fault ends with a nonzero exit code and says what went wrong.
add_test(NAME ShellE2E.MissingStartMapEndsWithExitCode1
         COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:vorn-player> -DMAKER=$<TARGET_FILE:vorn-make-game>
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/shell-missingmap -DRATE=60 -DCASE=missing-map
                 -P ${VORN_SHELL_E2E_SCRIPT})
add_test(NAME ShellE2E.WronglyKeyedArchiveSaysWhy
         COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:vorn-player> -DMAKER=$<TARGET_FILE:vorn-make-game>
                 -DPACKER=$<TARGET_FILE:vorn-pack> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/shell-wrongkey -DRATE=60
                 -DCASE=wrong-key -P ${VORN_SHELL_E2E_SCRIPT})
set_tests_properties(ShellE2E.MissingStartMapEndsWithExitCode1 ShellE2E.WronglyKeyedArchiveSaysWhy
                     PROPERTIES TIMEOUT 120)
add_test(NAME ShellE2E.RestartCommandRelaunches
         COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:vorn-player> -DMAKER=$<TARGET_FILE:vorn-make-game>
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/shell-restart -DRATE=60 -DCASE=restart
                 -P ${VORN_SHELL_E2E_SCRIPT})
set_tests_properties(ShellE2E.RestartCommandRelaunches PROPERTIES TIMEOUT 120)
set_tests_properties(ShellE2E.RunsThreeHundredFramesAt20 ShellE2E.RunsThreeHundredFramesAt30
                     ShellE2E.RunsThreeHundredFramesAt60 ShellE2E.MissingGameFolderStops
                     ShellE2E.MissingCommonEventsStops ShellE2E.DamagedCommonEventsStopCleanly
                     PROPERTIES TIMEOUT 120)

# The default game of the whole-program runs, a root holding Data/, made once.
# (Nothing is ever put beside the program: it is no game's folder.)
add_test(NAME ShellE2E.MakeDefaultGameFolder
         COMMAND vorn-make-game ${CMAKE_CURRENT_BINARY_DIR}/e2e/default-game/Data 60 --force)
set_tests_properties(ShellE2E.MakeDefaultGameFolder PROPERTIES FIXTURES_SETUP vorn-default-game)
if(TEST Player.HeadlessRunDumpsChosenFrames)
  set_tests_properties(Player.HeadlessRunDumpsChosenFrames PROPERTIES FIXTURES_REQUIRED vorn-default-game)
endif()

# ./play answers --help with its usage before it installs or builds anything.
add_test(NAME Play.HelpPrintsUsage COMMAND ${CMAKE_SOURCE_DIR}/play --help)
set_tests_properties(Play.HelpPrintsUsage PROPERTIES PASS_REGULAR_EXPRESSION "Usage: ./play \\[GAME_FOLDER\\].*VORN_JOBS"
                     TIMEOUT 30)

# ./play's check of the game folder, before it builds anything, takes what the
# player takes: names in any letter case, no link inside the folder.
add_test(NAME Play.GameFolderCheckIsThePlayersRule
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/play_is_game.sh ${CMAKE_SOURCE_DIR}/scripts/game-folder.sh)
set_tests_properties(Play.GameFolderCheckIsThePlayersRule PROPERTIES TIMEOUT 30)

# ./play started in a folder of the caller's, with relative paths, on the
# tests' own build (nothing to build): a wrong folder fails before any build,
# every relative path is the caller's, and the source tree gets nothing.
add_test(NAME Play.RelativePathsAreTheCallersAndWrongFolderFailsFirst
         COMMAND ${CMAKE_COMMAND} -DPLAY=${CMAKE_SOURCE_DIR}/play -DBUILD=${CMAKE_BINARY_DIR}
                 -DGAME=${CMAKE_CURRENT_BINARY_DIR}/e2e/default-game -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/play-run
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/play_run.cmake)
# It runs ninja in this build folder: never beside another test that does.
set_tests_properties(Play.RelativePathsAreTheCallersAndWrongFolderFailsFirst PROPERTIES
                     FIXTURES_REQUIRED vorn-default-game TIMEOUT 240 RESOURCE_LOCK build-folder)

# ./play on a stand-in build tool: it builds the player and every tool the
# README names; through sudo it builds and plays as the user who called; a
# second account whose build/release another made builds in its own cache.
add_test(NAME Play.BuildsTheToolsAsTheCallerWhereItMayWrite
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/play_accounts.sh ${CMAKE_SOURCE_DIR}/play
                 ${CMAKE_CURRENT_BINARY_DIR}/e2e/play-accounts)
# It plays as the account nobody, as a test of test_shell does (tests/CMakeLists.txt).
set_tests_properties(Play.BuildsTheToolsAsTheCallerWhereItMayWrite PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
                     RESOURCE_LOCK account-nobody)

# A game with one file damaged or missing: each report names the file and the
# reason once, and no box gives advice about Windows programs.
foreach(case cut-game-dat cut-tile-sets damaged-system-database missing-common-events missing-character-image
             cut-character-image wrongly-keyed-archive cut-map-archive)
  add_test(NAME ShellE2E.BrokenGameReport-${case}
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:vorn-player> -DMAKER=$<TARGET_FILE:vorn-make-demo>
                   -DPACKER=$<TARGET_FILE:vorn-pack> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/broken-${case} -DCASE=${case}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/broken_game_run.cmake)
  set_tests_properties(ShellE2E.BrokenGameReport-${case} PROPERTIES TIMEOUT 150)
endforeach()
