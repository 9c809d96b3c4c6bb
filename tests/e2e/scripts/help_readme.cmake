# Compares the variables `vorn-player --help` lists (a line of their own,
# "  VORN_NAME=") with those in the first column of the README's table of
# variables ("| `VORN_NAME=...` |"), and looks for the full-screen setting in
# both.
#   -DPLAYER=path/to/vorn-player -DREADME=path/to/README.md
execute_process(COMMAND ${PLAYER} --help RESULT_VARIABLE rc OUTPUT_VARIABLE help ERROR_VARIABLE err TIMEOUT 30)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vorn-player --help: exit ${rc}\n${help}${err}")
endif()
file(READ ${README} readme)

set(in_help)
string(REGEX MATCHALL "\n  VORN_[A-Z0-9_]+=" lines "${help}")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\n  (VORN_[A-Z0-9_]+)=$" "\\1" name "${line}")
  list(APPEND in_help ${name})
endforeach()

set(in_readme)
string(REGEX MATCHALL "\n\\| `VORN_[^|]*\\|" rows "${readme}")
foreach(row IN LISTS rows)
  string(REGEX MATCHALL "`VORN_[A-Z0-9_]+=" names "${row}")
  foreach(name IN LISTS names)
    string(REGEX REPLACE "^`(VORN_[A-Z0-9_]+)=$" "\\1" name "${name}")
    list(APPEND in_readme ${name})
  endforeach()
endforeach()

if(NOT in_help OR NOT in_readme)
  message(FATAL_ERROR "no variables found: --help gave '${in_help}', the README's table '${in_readme}'")
endif()
set(only_help ${in_help})
list(REMOVE_ITEM only_help ${in_readme})
set(only_readme ${in_readme})
list(REMOVE_ITEM only_readme ${in_help})
if(only_help OR only_readme)
  message(FATAL_ERROR "--help and the README's table differ: only in --help: '${only_help}'; "
                      "only in the README: '${only_readme}'")
endif()

if(NOT help MATCHES "WindowModeFlag=0")
  message(FATAL_ERROR "--help does not say that WindowModeFlag=0 in Game.ini starts a game in full screen:\n${help}")
endif()
if(NOT readme MATCHES "WindowModeFlag=0")
  message(FATAL_ERROR "the README does not say that WindowModeFlag=0 in Game.ini starts a game in full screen")
endif()
# F11 is not for this run only: once pressed, the window mode it leaves is
# written to Game.ini when the game ends. Both say so.
if(help MATCHES "for this run only" OR NOT help MATCHES "F11[^.]*writes WindowModeFlag=1")
  message(FATAL_ERROR "--help does not say that F11 leaves WindowModeFlag=1 in Game.ini:\n${help}")
endif()
string(REPLACE "\n" " " flat_readme "${readme}")
if(NOT flat_readme MATCHES "once F11 has been pressed the player writes `1` there")
  message(FATAL_ERROR "the README does not say that F11 leaves WindowModeFlag=1 in Game.ini")
endif()
# Both say how to end a game: close the window, Alt+F4, Ctrl+C in the terminal.
string(REGEX MATCH "\n## Keys while playing\n[^#]*" keys "${readme}")
string(REPLACE "\n" " " flat_help "${help}")
string(REPLACE "\n" " " flat_keys "${keys}")
foreach(way "close the window" "Alt\\+F4" "Ctrl\\+C")
  if(NOT flat_help MATCHES "${way}")
    message(FATAL_ERROR "--help does not say how to quit ('${way}'):\n${help}")
  endif()
  if(NOT flat_keys MATCHES "${way}")
    message(FATAL_ERROR "the README's keys do not say how to quit ('${way}'):\n${keys}")
  endif()
endforeach()
message(STATUS "both name: ${in_help}")
