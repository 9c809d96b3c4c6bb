# One headless run of the bundled demo game with scripted input.
#   -DPLAYER=path -DMAKER=path-of-vorn-make-demo -DWORK=dir -DCASE=name
# Every message a script shows is copied to the clipboard (the player setting
# MainText_to_ClipBoard), so the transcript lists them in order.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/write ${WORK}/frames)
set(game "${WORK}/Vorn Village")
execute_process(COMMAND ${MAKER} "${game}" RESULT_VARIABLE made ERROR_VARIABLE made_err)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "the demo game could not be made: ${made_err}")
endif()
file(WRITE ${WORK}/write/Game.ini "Start=0\r\nClipBoard_Use=1\r\nMainText_to_ClipBoard=1\r\n")

if(CASE STREQUAL "idle")
  # Nobody presses anything: the game starts, the companions join, nothing speaks.
  set(frames 200)
  set(dump "200")
  file(WRITE ${WORK}/input.txt "# no input\n")
elseif(CASE STREQUAL "sub-key-tip")
  # The common event that waits for the sub key answers Shift; confirm closes
  # the tip, and C (the other sub key) brings it back.
  set(frames 300)
  set(dump "")
  file(WRITE ${WORK}/input.txt
    "@60 key LShift down\n@62 key LShift up\n"
    "@150 key Z down\n@152 key Z up\n"
    "@200 key C down\n@202 key C up\n")
else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()

set(ENV{VORN_HEADLESS} 1)
set(ENV{VORN_FRAMES} ${frames})
set(ENV{VORN_INPUT} ${WORK}/input.txt)
set(ENV{VORN_WRITE_DIR} ${WORK}/write)
set(ENV{VORN_TRANSCRIPT} ${WORK}/transcript.txt)
set(ENV{VORN_DUMP} ${WORK}/frames)
set(ENV{VORN_SEED} 7)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{LANG} C)
if(dump)
  set(ENV{VORN_DUMP_FRAMES} ${dump})
endif()
execute_process(COMMAND ${PLAYER} -f "${game}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                WORKING_DIRECTORY ${WORK} TIMEOUT 120)
set(transcript "")
if(EXISTS ${WORK}/transcript.txt)
  file(READ ${WORK}/transcript.txt transcript)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit ${rc}\n${err}\n${transcript}")
endif()
# The demo must start without a single complaint: no message box, no error log.
if(transcript MATCHES "(^|\n)messagebox")
  message(FATAL_ERROR "the demo raised a message box:\n${transcript}")
endif()
foreach(log_file ${WORK}/Game_ErrorLog.txt ${WORK}/write/Game_ErrorLog.txt)
  if(EXISTS ${log_file})
    file(READ ${log_file} log)
    message(FATAL_ERROR "the demo reported errors:\n${log}")
  endif()
endforeach()

# The clipboard lines in order.
string(REGEX MATCHALL "clipboard [^\n]*" said "${transcript}")
list(LENGTH said n)
if(CASE STREQUAL "idle")
  if(NOT n EQUAL 0)
    message(FATAL_ERROR "something spoke without a key:\n${said}")
  endif()
  if(NOT EXISTS ${WORK}/frames/frame-000200.png)
    message(FATAL_ERROR "frame 200 was not dumped:\n${transcript}")
  endif()
elseif(CASE STREQUAL "sub-key-tip")
  if(n LESS 1 OR NOT said MATCHES "^clipboard Village tip")
    message(FATAL_ERROR "the sub key brought no tip:\n${said}\n\n${transcript}")
  endif()
endif()
