# One headless run of the player on a game made by our writer, driven by a
# scripted input file that works every device the input poll reads: keys,
# the pad's buttons, stick, triggers and hat, the mouse, the wheel and the
# window focus. The run must end cleanly at the frame where the script quits.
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
