# The demo in test play with Use_Debug_Window: the window opens beside the
# game, the title's script writes its debug text into it (with the watch of
# the name's picture: its show, its delayed move when queued and when it
# runs), its save button writes DebugLog.txt, F7 lists the title's pictures,
# F8 shows the overlay, and F3 closes the window.
#   -DPLAYER=path -DMAKER=path-of-vorn-make-demo -DWORK=dir
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/write ${WORK}/frames)
set(game "${WORK}/Vorn Village")
execute_process(COMMAND ${MAKER} "${game}" RESULT_VARIABLE made ERROR_VARIABLE made_err)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "the demo game could not be made: ${made_err}")
endif()
file(WRITE ${WORK}/write/Game.ini "Start=0\r\n")
file(WRITE ${WORK}/input.txt
  "@20 debugwin dump window-title.png\n"
  # The save button; the report of the save waits for confirm.
  "@30 debugwin save\n"
  "@40 key Return down\n@42 key Return up\n"
  # The picture inspector over the title's four pictures, left with Ctrl.
  "@50 key F7 down\n@52 key F7 up\n"
  "@60 dump inspector.png\n"
  "@70 key LCtrl down\n@72 key LCtrl up\n"
  # The overlay while F8 is held.
  "@80 key F8 down\n@88 dump overlay.png\n@90 key F8 up\n"
  # The title closes; its script says so in the window.
  "@100 key Z down\n@102 key Z up\n"
  "@130 debugwin dump window-map.png\n"
  "@140 key F3 down\n@142 key F3 up\n")
set(ENV{VORN_HEADLESS} 1)
set(ENV{VORN_FRAMES} 160)
set(ENV{VORN_INPUT} ${WORK}/input.txt)
set(ENV{VORN_WRITE_DIR} ${WORK}/write)
set(ENV{VORN_TRANSCRIPT} ${WORK}/transcript.txt)
set(ENV{VORN_DUMP} ${WORK}/frames)
set(ENV{VORN_SEED} 7)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{LANG} C)
execute_process(COMMAND ${PLAYER} -f "${game}" Test_Of_Main Use_Debug_Window RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err WORKING_DIRECTORY ${WORK} TIMEOUT 120)
set(transcript "")
if(EXISTS ${WORK}/transcript.txt)
  file(READ ${WORK}/transcript.txt transcript)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit ${rc}\n${err}\n${transcript}")
endif()

function(expect pattern what)
  if(NOT transcript MATCHES "${pattern}")
    message(FATAL_ERROR "${what}: no line matches '${pattern}'\n${transcript}")
  endif()
endfunction()
expect("\ndebugwin open [-0-9]+ [-0-9]+ 200x480 Debug window\n" "the window did not open")
expect("\ndebugwin text [^\n]*\\\\nTitle screen: pictures 100 to 103 shown -->\\[MapEv[0-9]+/[0-9]+line\\]"
       "the title's debug text did not reach the window")
expect("\ndebugwin text [^\n]*# PictureWatch=> 101 <Move\\(D20\\)>\\\\n     -->\\[MapEv0/3line\\]\\\\n"
       "the queued move was not traced")
# The delayed move's own line, when it has run, names where it was queued.
expect("\ndebugwin text [^\n]*# PictureWatch=> 101 <Move/D>\\\\n     -->\\[MapEv0/3line\\]\\\\n"
       "the delayed move's watch line did not reach the window")
expect("\nshell-open [^\n]*/write/DebugLog.txt\n" "the saved log was not opened")
# The report of the save is answered by the Return of the script; then the
# game's window takes the keyboard focus back.
expect("\nshell-open [^\n]*/write/DebugLog.txt\n.*\nfocus game window\n" "the game window did not get the focus back")
expect("\ndebugwin text [^\n]*Title closed: the party sets out" "the second debug text did not reach the window")
expect("\ndebugwin close\n" "F3 did not close the window")
file(READ ${WORK}/write/DebugLog.txt log)
# Eight lines, written before the report of the save was added: the watch's
# start, the show and the queued move (two lines each), the title's line,
# and the delayed move that ran (two lines).
string(REGEX MATCHALL "\n" breaks "${log}")
list(LENGTH breaks lines)
if(NOT log MATCHES "\nTitle screen: pictures 100 to 103 shown -->\\[MapEv[0-9]+/[0-9]+line\\][^\n]*\n# PictureWatch=> 101 <Move/D>"
   OR NOT lines EQUAL 8)
  message(FATAL_ERROR "DebugLog.txt holds:\n${log}")
endif()
foreach(png window-title inspector overlay window-map)
  if(NOT EXISTS ${WORK}/frames/${png}.png)
    message(FATAL_ERROR "${png}.png was not written:\n${transcript}")
  endif()
endforeach()
