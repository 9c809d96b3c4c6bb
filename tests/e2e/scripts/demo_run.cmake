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
elseif(CASE STREQUAL "flora-path")
  # One step down and two left to face Flora; talk, and close her three
  # messages: after the second she paints a path to her garden. Her movie of
  # flower colours shows yellow in her first message (frame 290), has ended
  # on blue in her second (410) and starts over from red in her third (430).
  set(frames 620)
  set(dump "170,290,410,430,600")
  file(WRITE ${WORK}/input.txt "${start}"
    "@40 key Down down\n@44 key Down up\n@80 key Left down\n@125 key Left up\n"
    "@180 key Z down\n@182 key Z up\n@300 key Z down\n@302 key Z up\n"
    "@420 key Z down\n@422 key Z up\n@540 key Z down\n@542 key Z up\n")
elseif(CASE STREQUAL "guard-coins")
  # Two steps down and along the new row to face Guard Hale, who is paid a
  # coin (a user-database cell) each time he is talked to.
  set(frames 720)
  set(dump "")
  file(WRITE ${WORK}/input.txt "${start}"
    "@40 key Down down\n@70 key Down up\n@100 key Right down\n@205 key Right up\n"
    "@240 key Z down\n@242 key Z up\n@360 key Z down\n@362 key Z up\n@480 key Z down\n@482 key Z up\n"
    "@540 key Z down\n@542 key Z up\n@660 key Z down\n@662 key Z up\n")
elseif(CASE STREQUAL "house-door")
  # One tap a tile: three left, six up to the main road, five left and one up
  # to the west house's door; walking against it darkens the screen and moves
  # the party into the house. Two taps down walk against the house's door,
  # which leads back out, where dusk falls.
  set(frames 900)
  set(dump "470,580,850")
  set(taps "")
  set(f 40)
  foreach(key Left Left Left Up Up Up Up Up Up Left Left Left Left Left Up Up)
    string(APPEND taps "@${f} key ${key} down\n")
    math(EXPR up "${f} + 2")
    string(APPEND taps "@${up} key ${key} up\n")
    math(EXPR f "${f} + 30")
  endforeach()
  file(WRITE ${WORK}/input.txt "${start}" "${taps}"
    "@600 key Down down\n@602 key Down up\n@630 key Down down\n@632 key Down up\n")
elseif(CASE STREQUAL "save-continue")
  # Two steps down the road, a turn to the sign on the left; read it, close
  # the text, choose "Save the journey", close the answer. A second run
  # continues from the title (X) and reads the sign again at once.
  set(frames 640)
  set(dump "130")
  file(WRITE ${WORK}/input.txt "${start}"
    "@40 key Down down\n@70 key Down up\n@100 key Left down\n@102 key Left up\n"
    "@140 key Z down\n@142 key Z up\n@260 key Z down\n@262 key Z up\n"
    "@380 key Z down\n@382 key Z up\n@500 key Z down\n@502 key Z up\n")
elseif(CASE STREQUAL "save-refused")
  # The save of the sign cannot be written (Save is a file in the write
  # folder): its report shows, confirm closes it, and the sign says it could
  # not keep the journey. It says so again when the same save fails a second
  # time.
  set(frames 1280)
  set(dump "")
  file(WRITE ${WORK}/write/Save "not a folder")
  set(sign "")
  foreach(f 140 260 380 500 620 740 860 980 1100 1220)
    math(EXPR up "${f} + 2")
    string(APPEND sign "@${f} key Z down\n@${up} key Z up\n")
  endforeach()
  file(WRITE ${WORK}/input.txt "${start}"
    "@40 key Down down\n@70 key Down up\n@100 key Left down\n@102 key Left up\n" "${sign}")
elseif(CASE STREQUAL "save-over-too-large")
  # The slot holds a file larger than any save (600 MiB, sparse): the save of
  # the sign first sets it aside under a new name and says so, confirm closes
  # that notice, and the sign says the journey is written, as it is.
  set(frames 760)
  set(dump "")
  file(MAKE_DIRECTORY ${WORK}/write/Save)
  file(WRITE ${WORK}/write/Save/SaveData01.sav "")
  execute_process(COMMAND truncate -s 600M ${WORK}/write/Save/SaveData01.sav RESULT_VARIABLE grown)
  if(NOT grown EQUAL 0)
    message(FATAL_ERROR "the large slot file could not be made")
  endif()
  set(sign "")
  foreach(f 140 260 380 500 620)
    math(EXPR up "${f} + 2")
    string(APPEND sign "@${f} key Z down\n@${up} key Z up\n")
  endforeach()
  file(WRITE ${WORK}/input.txt "${start}"
    "@40 key Down down\n@70 key Down up\n@100 key Left down\n@102 key Left up\n" "${sign}")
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
  if(EXISTS ${log_file} AND NOT CASE MATCHES "^save-(refused|over-too-large)$")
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
elseif(CASE STREQUAL "flora-path")
  if(NOT n EQUAL 3 OR NOT said MATCHES "clipboard Flora: There: a little path to my garden")
    message(FATAL_ERROR "expected Flora's three messages:\n${said}\n\n${transcript}")
  endif()
  # The same walk without talking: the frames match before the talk, and after
  # it (every window closed) frame 600 differs by the painted path alone.
  file(WRITE ${WORK}/quiet.txt "${start}@40 key Down down\n@44 key Down up\n@80 key Left down\n@125 key Left up\n")
  set(ENV{VORN_INPUT} ${WORK}/quiet.txt)
  set(ENV{VORN_TRANSCRIPT} ${WORK}/quiet-transcript.txt)
  unset(ENV{VORN_DUMP_FRAMES})
  execute_process(COMMAND ${PLAYER} -f "${game}" RESULT_VARIABLE quiet_rc WORKING_DIRECTORY ${WORK} TIMEOUT 120)
  file(READ ${WORK}/quiet-transcript.txt quiet)
  foreach(f 170 600)
    string(REGEX MATCH "\nframe ${f} [0-9a-f]+" talk_${f} "${transcript}")
    string(REGEX MATCH "\nframe ${f} [0-9a-f]+" quiet_${f} "${quiet}")
  endforeach()
  if(NOT quiet_rc EQUAL 0 OR NOT talk_170 OR NOT talk_170 STREQUAL quiet_170)
    message(FATAL_ERROR "the quiet walk does not match before the talk: ${talk_170} / ${quiet_170}")
  endif()
  if(NOT talk_600 OR talk_600 STREQUAL quiet_600)
    message(FATAL_ERROR "the path does not show in frame 600 (${talk_600} / ${quiet_600})")
  endif()
elseif(CASE STREQUAL "guard-coins")
  if(NOT said MATCHES "so far: 1\\..*so far: 2\\.")
    message(FATAL_ERROR "the guard should count one coin, then two:\n${said}\n\n${transcript}")
  endif()
elseif(CASE STREQUAL "house-door")
  if(NOT n EQUAL 1 OR NOT said MATCHES "^clipboard Dusk falls over Vorn Village")
    message(FATAL_ERROR "expected the way back out of the house at dusk:\n${said}\n\n${transcript}")
  endif()
  # Before the door, inside the house and back in the village at dusk: three
  # different pictures.
  foreach(f 470 580 850)
    string(REGEX MATCH "\nframe ${f} [0-9a-f]+" at_${f} "${transcript}")
    if(NOT at_${f} OR NOT EXISTS ${WORK}/frames/frame-000${f}.png)
      message(FATAL_ERROR "frame ${f} is missing:\n${transcript}")
    endif()
  endforeach()
  if(at_470 STREQUAL at_580 OR at_580 STREQUAL at_850 OR at_470 STREQUAL at_850)
    message(FATAL_ERROR "the house or the dusk does not show: ${at_470} / ${at_580} / ${at_850}")
  endif()
elseif(CASE STREQUAL "sub-key-tip")
  set(want 2)
  if(NOT n EQUAL want OR NOT said MATCHES "^clipboard Village tip")
    message(FATAL_ERROR "expected the tip ${want} time(s):\n${said}\n\n${transcript}")
  endif()
elseif(CASE STREQUAL "save-continue")
  if(NOT said MATCHES "clipboard ~ Vorn Village ~;clipboard Your journey is written")
    message(FATAL_ERROR "expected the sign and the save:\n${said}\n\n${transcript}")
  endif()
  if(NOT EXISTS ${WORK}/write/Save/SaveData01.sav)
    message(FATAL_ERROR "the save file was not written")
  endif()
  # The second run: continue on the title, then confirm where the save left
  # the hero: facing the sign, which speaks again.
  file(WRITE ${WORK}/continue.txt "@5 key X down\n@7 key X up\n@100 key Z down\n@102 key Z up\n")
  set(ENV{VORN_INPUT} ${WORK}/continue.txt)
  set(ENV{VORN_FRAMES} 200)
  set(ENV{VORN_TRANSCRIPT} ${WORK}/continue-transcript.txt)
  set(ENV{VORN_DUMP_FRAMES} 90)
  vorn_run_player_ok("${game}" ${WORK}/continue-transcript.txt again)
  if(again MATCHES "(^|\n)messagebox")
    message(FATAL_ERROR "the continued game raised a message box:\n${again}")
  endif()
  string(REGEX MATCHALL "clipboard [^\n]*" said_again "${again}")
  if(NOT said_again MATCHES "^clipboard ~ Vorn Village ~")
    message(FATAL_ERROR "the continued hero does not stand at the sign:\n${said_again}\n\n${again}")
  endif()
  # The village before the save (the hero at the sign, frames 110 to 139) and
  # once continued (frames 30 to 99, before the sign is read again) must show
  # the same picture. The map's tile animation is not saved and starts afresh
  # with the load, so the same picture comes at another frame: within one
  # turn of the animation some frame of each run must hash the same.
  set(saved_hashes "")
  foreach(f RANGE 110 139)
    string(REGEX MATCH "\nframe ${f} [0-9a-f]+" line "${transcript}")
    string(REGEX REPLACE "\nframe [0-9]+ " "" hash "${line}")
    list(APPEND saved_hashes "${hash}")
  endforeach()
  set(matched "")
  foreach(f RANGE 30 99)
    string(REGEX MATCH "\nframe ${f} [0-9a-f]+" line "${again}")
    string(REGEX REPLACE "\nframe [0-9]+ " "" hash "${line}")
    if(hash)
      list(FIND saved_hashes "${hash}" at)
      if(NOT at EQUAL -1)
        set(matched ${f})
        break()
      endif()
    endif()
  endforeach()
  if(NOT matched)
    message(FATAL_ERROR "no continued frame (30 to 99) shows the village as saved (frames 110 to 139)")
  endif()
  message(STATUS "continued frame ${matched} shows the village as saved")
elseif(CASE STREQUAL "save-refused")
  set(twice "clipboard ~ Vorn Village ~;clipboard The sign could not keep your journey")
  if(NOT said MATCHES "^${twice}[^;]*;${twice}" OR said MATCHES "journey is written")
    message(FATAL_ERROR "expected the sign to say twice that the save failed:\n${said}\n\n${transcript}")
  endif()
  file(READ ${WORK}/write/Game_ErrorLog.txt log)
  string(REGEX MATCHALL "Saved data could not be saved" failures "${log}")
  list(LENGTH failures n_failures)
  if(n_failures LESS 2)
    message(FATAL_ERROR "expected a report of each failed save:\n${log}")
  endif()
elseif(CASE STREQUAL "save-over-too-large")
  if(NOT said MATCHES "clipboard ~ Vorn Village ~;clipboard Your journey is written" OR said MATCHES "could not keep")
    message(FATAL_ERROR "expected the sign to say the journey is written:\n${said}\n\n${transcript}")
  endif()
  file(SIZE ${WORK}/write/Save/SaveData01.sav.tooLarge kept)
  file(SIZE ${WORK}/write/Save/SaveData01.sav written)
  if(NOT kept EQUAL 629145600 OR written GREATER 1048576 OR written LESS 21)
    message(FATAL_ERROR "expected the large file kept whole (${kept}) and the save written (${written})")
  endif()
  file(READ ${WORK}/write/Game_ErrorLog.txt log)
  if(NOT log MATCHES "SaveData01.sav.tooLarge")
    message(FATAL_ERROR "expected the notice of the file set aside:\n${log}")
  endif()
endif()
