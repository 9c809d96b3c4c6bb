# One headless run of the bundled demo game with scripted input.
#   -DPLAYER=path -DMAKER=path-of-vorn-make-demo -DWORK=dir -DCASE=name
# Every message a script shows is copied to the clipboard (the player setting
# MainText_to_ClipBoard), so the transcript lists them in order.
include(${CMAKE_CURRENT_LIST_DIR}/PlayerRun.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/write ${WORK}/frames)
set(game "${WORK}/Vorn Village")
execute_process(COMMAND ${MAKER} "${game}" RESULT_VARIABLE made ERROR_VARIABLE made_err)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "the demo game could not be made: ${made_err}")
endif()
file(WRITE ${WORK}/write/Game.ini "Start=0\r\nClipBoard_Use=1\r\nMainText_to_ClipBoard=1\r\n")

# The title screen waits for confirm; every case but the idle one closes it at once.
set(start "@5 key Z down\n@7 key Z up\n")
if(CASE STREQUAL "idle")
  # Nobody presses anything: the title screen stays (frame 200 shows it), nothing speaks.
  set(frames 200)
  set(dump "200")
  file(WRITE ${WORK}/input.txt "# no input\n")
elseif(CASE STREQUAL "sub-key-tip")
  # The common event that waits for the sub key answers Shift; confirm closes
  # the tip, and C (the other sub key) brings it back.
  set(frames 300)
  set(dump "")
  file(WRITE ${WORK}/input.txt "${start}"
    "@60 key LShift down\n@62 key LShift up\n"
    "@150 key Z down\n@152 key Z up\n"
    "@200 key C down\n@202 key C up\n")
elseif(CASE STREQUAL "talk-yes" OR CASE STREQUAL "talk-no")
  # Walk up two tiles to the elder, talk, close his greeting, answer his
  # question (confirm: "yes"; down then confirm: "no"), close his reply, then
  # talk again: he now tells the answer he keeps in variable 1.
  set(frames 900)
  set(dump "100,250,400,700")
  if(CASE STREQUAL "talk-yes")
    set(answer "@410 key Z down\n@412 key Z up\n")
  else()
    set(answer "@400 key Down down\n@402 key Down up\n@410 key Z down\n@412 key Z up\n")
  endif()
  file(WRITE ${WORK}/input.txt "${start}"
    "@40 key Up down\n@100 key Up up\n"
    "@110 key Z down\n@112 key Z up\n"
    "@260 key Z down\n@262 key Z up\n"
    "${answer}"
    "@550 key Z down\n@552 key Z up\n"
    "@600 key Z down\n@602 key Z up\n"
    "@800 key Z down\n@802 key Z up\n")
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
vorn_run_player_ok("${game}" ${WORK}/transcript.txt transcript)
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
elseif(CASE MATCHES "^talk-")
  if(CASE STREQUAL "talk-yes")
    set(reply "Ho ho!")
    set(kept "like it here \\(answer 1\\)")
  else()
    set(reply "Flora's flowers")
    set(kept "Still not fond of us \\(answer 2\\)")
  endif()
  set(expected "Welcome to Vorn Village" "do you like our little village" "${reply}" "${kept}")
  list(LENGTH expected want)
  if(NOT n EQUAL want)
    message(FATAL_ERROR "expected ${want} messages from the elder, got ${n}:\n${said}\n\n${transcript}")
  endif()
  foreach(i RANGE 0 3)
    list(GET said ${i} line)
    list(GET expected ${i} pattern)
    if(NOT line MATCHES "^clipboard Elder Oren: " OR NOT line MATCHES "${pattern}")
      message(FATAL_ERROR "message ${i} should hold '${pattern}':\n${said}")
    endif()
  endforeach()
  foreach(f 100 250 400 700)
    if(NOT EXISTS ${WORK}/frames/frame-000${f}.png)
      message(FATAL_ERROR "frame ${f} was not dumped")
    endif()
  endforeach()
  # The same walk without talking: frame 250 differs only by the greeting.
  file(WRITE ${WORK}/quiet.txt "${start}@40 key Up down\n@100 key Up up\n")
  set(ENV{VORN_INPUT} ${WORK}/quiet.txt)
  set(ENV{VORN_FRAMES} 260)
  set(ENV{VORN_TRANSCRIPT} ${WORK}/quiet-transcript.txt)
  unset(ENV{VORN_DUMP_FRAMES})
  execute_process(COMMAND ${PLAYER} -f "${game}" RESULT_VARIABLE quiet_rc WORKING_DIRECTORY ${WORK} TIMEOUT 120)
  file(READ ${WORK}/quiet-transcript.txt quiet)
  # Runs are deterministic: before the talk (frame 100) both frames match.
  string(REGEX MATCH "\nframe 100 [0-9a-f]+" before "${transcript}")
  string(REGEX MATCH "\nframe 100 [0-9a-f]+" before_quiet "${quiet}")
  string(REGEX MATCH "\nframe 250 [0-9a-f]+" talking "${transcript}")
  string(REGEX MATCH "\nframe 250 [0-9a-f]+" silent "${quiet}")
  if(NOT quiet_rc EQUAL 0 OR NOT before OR NOT before STREQUAL before_quiet)
    message(FATAL_ERROR "the quiet run does not match the talk before it starts: ${before} / ${before_quiet}")
  endif()
  if(NOT talking OR talking STREQUAL silent)
    message(FATAL_ERROR "frame 250 does not show the greeting (talking: ${talking}, quiet: ${silent})")
  endif()
elseif(CASE STREQUAL "sub-key-tip")
  set(want 2)
  if(NOT n EQUAL want OR NOT said MATCHES "^clipboard Village tip")
    message(FATAL_ERROR "expected the tip ${want} time(s):\n${said}\n\n${transcript}")
  endif()
endif()
