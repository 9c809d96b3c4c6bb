# The player's --help and the README name the same VORN_* variables, and both
# say how a game starts in full screen (scripts/help_readme.cmake).
add_test(NAME Player.HelpAndReadmeNameTheSameVariables
         COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:vorn-player> -DREADME=${CMAKE_SOURCE_DIR}/README.md
                 -P ${CMAKE_CURRENT_LIST_DIR}/scripts/help_readme.cmake)
set_tests_properties(Player.HelpAndReadmeNameTheSameVariables PROPERTIES TIMEOUT 60)
