# Headless runs of the player driven by scripted input files.
# 1. On a game made by our writer, a script that works every device the input
#    poll reads (keys, the pad's buttons, stick, triggers and hat, the mouse,
#    the wheel and the window focus) must end cleanly at the frame where it
#    quits; the Print Screen key given by its index leaves a screenshot in the
#    run's own write folder.
# 2. On the demo game, the hero walks up to the elder and talks to him, once
#    with the keyboard, once with the pad's hat and once with its stick (the
#    pad's A button confirming): each run copies the elder's greeting to the
#    clipboard, and all three draw the same frame at the end.
include(${CMAKE_CURRENT_LIST_DIR}/PlayerRun.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/write)
set(game "${WORK}/Input Game")
execute_process(COMMAND ${MAKER} "${game}" 60 RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "the game folder could not be made")
endif()
file(WRITE ${WORK}/input.txt
"@2 key Z down\n@3 key Z up\n@4 key Up down\n@5 key Right down\n@6 key Up up\n@7 key Right up\n"
"@8 key Escape down\n@9 key Escape up\n@10 key F5 down\n@11 key F5 up\n@12 key 183 down\n@13 key 183 up\n"
"@14 pad a down\n@15 pad a up\n@16 pad hat 4500\n@17 pad hat 13500\n@18 pad hat -1\n"
"@19 pad axis lx -32768\n@20 pad axis ly 32767\n@21 pad axis lx 0\n@21 pad axis ly 0\n"
"@22 pad axis lt 255\n@23 pad axis lt 0\n@24 pad axis rt 255\n@25 pad axis rt 0\n"
"@26 mouse 320 240\n@27 button left down\n@28 mouse 900 -40\n@29 button left up\n@30 button right down\n"
"@31 button right up\n@32 wheel 3\n@33 wheel -1\n@34 active 0\n@35 key X down\n@36 active 1\n@37 key X up\n"
"@38 pad connect 0\n@39 key Down down\n@40 pad connect 1\n@41 key Down up\n@45 quit\n")
set(ENV{VORN_HEADLESS} 1)
set(ENV{VORN_FRAMES} 300)
set(ENV{VORN_INPUT} ${WORK}/input.txt)
set(ENV{VORN_WRITE_DIR} ${WORK}/write)
set(ENV{VORN_TRANSCRIPT} ${WORK}/transcript.txt)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{LANG} C)
vorn_run_player_ok("${game}" ${WORK}/transcript.txt transcript)
string(REGEX MATCHALL "frame [0-9]+" frames "${transcript}")
list(LENGTH frames count)
if(NOT count EQUAL 45)
  message(FATAL_ERROR "the scripted quit at frame 45 should end the run; the transcript has ${count} frames\n${transcript}")
endif()
file(GLOB shots ${WORK}/write/ScreenShot_*.png)
if(NOT shots)
  message(FATAL_ERROR "key 183 (Print Screen) left no screenshot in the write folder")
endif()

# The same walk and talk from three devices on the demo game.
set(demo "${WORK}/Vorn Village")
execute_process(COMMAND ${DEMO_MAKER} "${demo}" RESULT_VARIABLE made ERROR_VARIABLE made_err)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "the demo game could not be made: ${made_err}")
endif()
set(ENV{VORN_FRAMES} 200)
set(ENV{VORN_SEED} 7)
set(last_frames)
foreach(device keys hat stick)
  if(device STREQUAL "keys")
    set(script "@40 key Up down\n@100 key Up up\n@110 key Z down\n@112 key Z up\n")
  elseif(device STREQUAL "hat")
    set(script "@40 pad hat 0\n@100 pad hat -1\n@110 pad a down\n@112 pad a up\n")
  else()
    set(script "@40 pad axis ly -32768\n@100 pad axis ly 0\n@110 pad a down\n@112 pad a up\n")
  endif()
  # The title screen waits for confirm: close it first, the same way for every device.
  set(script "@5 key Z down\n@7 key Z up\n${script}")
  set(dir ${WORK}/demo-${device})
  file(MAKE_DIRECTORY ${dir}/write)
  file(WRITE ${dir}/write/Game.ini "Start=0\r\nClipBoard_Use=1\r\nMainText_to_ClipBoard=1\r\n")
  file(WRITE ${dir}/input.txt "${script}")
  set(ENV{VORN_INPUT} ${dir}/input.txt)
  set(ENV{VORN_WRITE_DIR} ${dir}/write)
  set(ENV{VORN_TRANSCRIPT} ${dir}/transcript.txt)
  vorn_run_player_ok("${demo}" ${dir}/transcript.txt transcript)
  if(NOT transcript MATCHES "clipboard Elder Oren: Welcome to Vorn Village")
    message(FATAL_ERROR "${device}: the walk up and confirm did not reach the elder's greeting:\n${transcript}")
  endif()
  string(REGEX MATCH "frame 200 [0-9a-f]+" last "${transcript}")
  if(NOT last)
    message(FATAL_ERROR "${device}: no frame 200 in the transcript")
  endif()
  list(APPEND last_frames "${last}")
endforeach()
list(REMOVE_DUPLICATES last_frames)
list(LENGTH last_frames distinct)
if(NOT distinct EQUAL 1)
  message(FATAL_ERROR "keys, hat and stick should draw the same last frame: ${last_frames}")
endif()
