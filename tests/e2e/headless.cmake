# Whole-program runs of the headless player.
function(vorn_player_run name code)
  cmake_parse_arguments(R "IN_WORK" "STDERR;FRAMES;INI;PNG_SIZE" "ENV;ARGS;FILES;TRANSCRIPT" ${ARGN})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/e2e/${name})
  # Lists travel to the script joined by "|".
  string(REPLACE ";" "|" env "${R_ENV}")
  string(REPLACE ";" "|" args "${R_ARGS}")
  string(REPLACE ";" "|" files "${R_FILES}")
  string(REPLACE ";" "|" transcript "${R_TRANSCRIPT}")
  set(extra)
  if(R_STDERR)
    list(APPEND extra -DEXPECT_STDERR=${R_STDERR})
  endif()
  if(R_IN_WORK)
    list(APPEND extra -DIN_WORK=1)
  endif()
  if(R_TRANSCRIPT)
    list(APPEND extra "-DEXPECT_TRANSCRIPT=${transcript}")
  endif()
  foreach(key FRAMES INI PNG_SIZE)
    if(DEFINED R_${key})
      list(APPEND extra "-DEXPECT_${key}=${R_${key}}")
    endif()
  endforeach()
  add_test(NAME Player.${name}
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:vorn-player> -DWORK=${work} -DEXPECT_CODE=${code}
                   "-DENV=${env}" "-DARGS=${args}" "-DEXPECT_FILES=${files}" ${extra}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/RunPlayer.cmake)
endfunction()

# Three frames of the default game (its root named alone): frames 1 and 3
# dumped at the screen's size, every frame in the transcript, the settings in
# the run's own write folder after a clean end.
vorn_player_run(HeadlessRunDumpsChosenFrames 0
  ARGS ${CMAKE_CURRENT_BINARY_DIR}/e2e/default-game
  ENV VORN_HEADLESS=1 VORN_FRAMES=3 VORN_DUMP=%WORK% VORN_DUMP_FRAMES=1,3 VORN_TRANSCRIPT=%WORK%/transcript.txt
      VORN_WRITE_DIR=%WORK%
  FILES frame-000001.png frame-000003.png transcript.txt Game.ini
  PNG_SIZE 640x480
  FRAMES 3
  TRANSCRIPT "^start 640x480\n" "\nframe 1 [0-9a-f]+\n" "\nframe 3 [0-9a-f]+\ndump [^\n]*frame-000003.png\n"
             "\ndump [^\n]*frame-000001.png\n" "\nend\n$"
  INI "^Start=0")
vorn_player_run(MalformedSwitchRefusesToStart 2
  ENV VORN_HEADLESS=1 VORN_FRAMES=many STDERR "VORN_FRAMES")
vorn_player_run(UnknownRendererRefusesToStart 2
  ENV VORN_HEADLESS=1 VORN_FRAMES=1 VORN_RENDERER=fast STDERR "VORN_RENDERER must be software or accelerated")
vorn_player_run(MissingInputScriptRefusesToStart 2
  ARGS ${CMAKE_CURRENT_BINARY_DIR}/e2e/default-game
  ENV VORN_HEADLESS=1 VORN_FRAMES=1 VORN_INPUT=%WORK%/absent.txt STDERR "absent.txt")
# A folder that is missing or holds no game stops the start with a box that
# names it and says what was looked for, and a line on stderr. The box says
# "not found" only of a folder that is not there; of one that is, that it
# holds no game, in either language.
vorn_player_run(MissingGameFolderIsAnError 2
  ENV VORN_HEADLESS=1 VORN_FRAMES=1 VORN_TRANSCRIPT=%WORK%/transcript.txt ARGS -f %WORK%/NoSuchGame
  STDERR "NoSuchGame holds no game"
  TRANSCRIPT "^messagebox \\[Error!\\] The following game data folder was not found" "NoSuchGame"
             "\nNo BasicData, Data/ or a data archive")
vorn_player_run(EmptyGameFolderIsAnError 2 IN_WORK
  ENV VORN_HEADLESS=1 VORN_FRAMES=1 VORN_TRANSCRIPT=transcript.txt LANG=C LC_ALL= LC_MESSAGES= ARGS .
  STDERR "EmptyGameFolderIsAnError holds no game"
  TRANSCRIPT "^messagebox \\[Error!\\] The following folder holds no game. start-up is stopped" "EmptyGameFolderIsAnError"
             "\nNo BasicData, Data/ or a data archive")
vorn_player_run(EmptyGameFolderIsAnErrorInJapanese 2 IN_WORK
  ENV VORN_HEADLESS=1 VORN_FRAMES=1 VORN_TRANSCRIPT=transcript.txt LANG=ja_JP.UTF-8 LC_ALL= LC_MESSAGES= ARGS .
  STDERR "EmptyGameFolderIsAnErrorInJapanese holds no game"
  TRANSCRIPT "^messagebox \\[Error!\\] 以下のフォルダにはゲームがありません、起動を中止します。"
             "EmptyGameFolderIsAnErrorInJapanese")
vorn_player_run(UnwritableDumpFolderRefusesToStart 2
  ARGS ${CMAKE_CURRENT_BINARY_DIR}/e2e/default-game
  ENV VORN_HEADLESS=1 VORN_FRAMES=1 VORN_DUMP=/proc/vorn-no-such-place VORN_DUMP_FRAMES=1 STDERR "VORN_DUMP")

# Relative paths in the switches are the user's, from the folder the player was
# started in; a write folder that does not exist yet is made.
vorn_player_run(RelativeSwitchPathsFollowTheCurrentFolder 0 IN_WORK
  ARGS -f ${CMAKE_CURRENT_BINARY_DIR}/e2e/default-game/Data
  ENV VORN_HEADLESS=1 VORN_FRAMES=3 VORN_DUMP=. VORN_DUMP_FRAMES=2 VORN_TRANSCRIPT=transcript.txt
      VORN_WRITE_DIR=new/write
  FILES transcript.txt frame-000002.png new/write/Game.ini)
# Without a display the player stops at once; running without one is for
# scripted runs (no window, no input but a script), and the hint says so
# rather than sending a player to a process that shows nothing.
vorn_player_run(NoDisplayStopsWithTheHeadlessHint 2
  ARGS ${CMAKE_CURRENT_BINARY_DIR}/e2e/default-game
  ENV --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER VORN_HEADLESS=0 VORN_FRAMES=5
      VORN_WRITE_DIR=%WORK%
  STDERR "needs a display to be played.*VORN_HEADLESS=1 is for scripted runs.*Headless running")
# Alt+F4 ends the game as closing its window does: the pump reports quit after
# the frame that brought F4 (no later frame), and the normal shutdown writes
# the settings.
vorn_player_run(AltF4EndsTheGameThroughTheShutdown 0
  ARGS ${CMAKE_CURRENT_BINARY_DIR}/e2e/default-game
  ENV VORN_HEADLESS=1 VORN_FRAMES=600 VORN_INPUT=${CMAKE_CURRENT_SOURCE_DIR}/e2e/scripts/alt_f4.input
      VORN_TRANSCRIPT=%WORK%/transcript.txt VORN_WRITE_DIR=%WORK%
  FILES Game.ini
  FRAMES 6
  TRANSCRIPT "\nframe 6 [0-9a-f]+\nend\n$"
  INI "^Start=0")
set_tests_properties(Player.RelativeSwitchPathsFollowTheCurrentFolder Player.AltF4EndsTheGameThroughTheShutdown Player.NoDisplayStopsWithTheHeadlessHint
                     Player.MissingInputScriptRefusesToStart Player.UnwritableDumpFolderRefusesToStart
                     PROPERTIES FIXTURES_REQUIRED vorn-default-game)
