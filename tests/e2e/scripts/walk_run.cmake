# The scripted walk over the real scene loop: the player runs headless on the
# walk game (vorn-make-walk), the script holds Right until the hero has crossed
# the map, then presses confirm. The sign ends the game only when the pressure
# plate on the way started on touch, so an early clean exit shows both starts.
# A run without the confirm key must go on to the frame limit.
include(${CMAKE_CURRENT_LIST_DIR}/PlayerRun.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(game "${WORK}/Walk Game")
execute_process(COMMAND ${MAKER} "${game}" 60 RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "the walk game could not be made")
endif()

set(ENV{VORN_HEADLESS} 1)
set(ENV{VORN_FRAMES} 400)
set(ENV{VORN_WRITE_DIR} ${WORK})
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{LANG} C)

function(walk name script out_frames)
  file(WRITE ${WORK}/${name}.txt "${script}")
  set(ENV{VORN_INPUT} ${WORK}/${name}.txt)
  set(ENV{VORN_TRANSCRIPT} ${WORK}/${name}-transcript.txt)
  vorn_run_player_ok("${game}" ${WORK}/${name}-transcript.txt transcript)
  string(REGEX MATCHALL "frame [0-9]+" frames "${transcript}")
  list(LENGTH frames count)
  set(${out_frames} ${count} PARENT_SCOPE)
endfunction()

walk(walk-and-read "@2 key Right down\n@150 key Right up\n@160 key Return down\n@162 key Return up\n" read)
if(read LESS 160 OR read GREATER 200)
  message(FATAL_ERROR "reading the sign after crossing the plate should end the game near frame 160; it ran ${read} frames")
endif()
walk(walk-only "@2 key Right down\n@150 key Right up\n" only)
if(NOT only EQUAL 400)
  message(FATAL_ERROR "without the confirm key the game should run to the limit; it ran ${only} frames")
endif()
