# ./play as a person runs it from a folder of their own, with relative paths.
#   -DPLAY=path/to/play -DBUILD=build folder holding vorn-player -DGAME=a game root -DWORK=dir
# The build folder is the one the tests run from (so nothing is configured or
# built again); the player runs headless for a few frames.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/here")
get_filename_component(source "${PLAY}" DIRECTORY)

# A folder that is no game fails at once with exit 2, before anything is
# installed, configured or built (the build folder named stays absent).
execute_process(COMMAND ${CMAKE_COMMAND} -E env "VORN_BUILD_DIR=${WORK}/never-built" "${PLAY}" not-a-game
                WORKING_DIRECTORY "${WORK}/here" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 20)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "./play on no game folder: exit ${rc}, expected 2\n${out}${err}")
endif()
if(NOT err MATCHES "'${WORK}/here/not-a-game' is no game folder")
  message(FATAL_ERROR "./play does not name the folder it refused:\n${err}")
endif()
if(EXISTS "${WORK}/never-built")
  message(FATAL_ERROR "./play configured a build before it checked the game folder")
endif()

# A packed game's data folder named (Data/ is not there, Data.vorn lies
# beside it): the same early stop, with the folder to name instead, as the
# player would say it.
file(WRITE "${WORK}/here/Packed/Data.vorn" "an archive")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "VORN_BUILD_DIR=${WORK}/never-built" "${PLAY}" Packed/Data
                WORKING_DIRECTORY "${WORK}/here" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 20)
if(NOT rc EQUAL 2 OR NOT err STREQUAL
   "play: to play the game packed in Data.vorn beside it, name the folder that holds Data.vorn: ${WORK}/here/Packed\n")
  message(FATAL_ERROR "./play on a packed game's data folder: exit ${rc}, expected 2 and the folder to name\n${out}${err}")
endif()
if(EXISTS "${WORK}/never-built")
  message(FATAL_ERROR "./play configured a build before it checked the packed game's folder")
endif()

# The game, a keyed script and every output named relative to the caller's folder.
file(COPY "${GAME}/" DESTINATION "${WORK}/here/games/Game")
file(WRITE "${WORK}/here/in.txt" "@3 key Z down\n@4 key Z up\n")
set(outputs tr.txt dumps in.txt wd out.wav)
foreach(f IN LISTS outputs)
  if(EXISTS "${source}/${f}")
    message(FATAL_ERROR "${source}/${f} exists before the run: the test cannot tell who wrote it")
  endif()
endforeach()
foreach(form "games/Game" "-f|games/Game")
  string(REPLACE "|" ";" args "${form}")
  file(REMOVE_RECURSE "${WORK}/here/tr.txt" "${WORK}/here/dumps" "${WORK}/here/wd" "${WORK}/here/out.wav")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "VORN_BUILD_DIR=${BUILD}" VORN_HEADLESS=1 VORN_FRAMES=8
                          VORN_INPUT=in.txt VORN_DUMP=dumps VORN_DUMP_FRAMES=5 VORN_TRANSCRIPT=tr.txt
                          VORN_WRITE_DIR=wd VORN_AUDIO_OUT=out.wav SDL_AUDIODRIVER=dummy "${PLAY}" ${args}
                  WORKING_DIRECTORY "${WORK}/here" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "./play ${form}: exit ${rc}\n${out}${err}")
  endif()
  foreach(f tr.txt dumps/frame-000005.png wd/Game.ini out.wav)
    if(NOT EXISTS "${WORK}/here/${f}")
      message(FATAL_ERROR "./play ${form}: ${f} was not written in the caller's folder\n${out}${err}")
    endif()
  endforeach()
  foreach(f IN LISTS outputs)
    if(EXISTS "${source}/${f}")
      message(FATAL_ERROR "./play ${form} wrote ${source}/${f} into the source tree")
    endif()
  endforeach()
  # Nothing was to be built: the build tool says nothing.
  if("${out}${err}" MATCHES "ninja|Re-checking globbed")
    message(FATAL_ERROR "./play ${form} printed the build tool's lines with nothing to build:\n${out}${err}")
  endif()
endforeach()
