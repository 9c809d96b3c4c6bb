# The command-line tools check their arguments: --help prints the usage and
# writes nothing, an unknown option is refused with exit code 2, and
# vorn-inspect reads a packed game as the player does (scripts/tools_run.cmake).
add_test(NAME Tools.UsageAndArguments
         COMMAND ${CMAKE_COMMAND} -DMAKE_GAME=$<TARGET_FILE:vorn-make-game> -DMAKE_DEMO=$<TARGET_FILE:vorn-make-demo>
                 -DMAKE_WALK=$<TARGET_FILE:vorn-make-walk> -DPACK=$<TARGET_FILE:vorn-pack>
                 -DINSPECT=$<TARGET_FILE:vorn-inspect> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/tools-usage
                 -DCASE=usage -P ${CMAKE_CURRENT_LIST_DIR}/scripts/tools_run.cmake)
add_test(NAME Tools.InspectReadsPackedGames
         COMMAND ${CMAKE_COMMAND} -DMAKE_GAME=$<TARGET_FILE:vorn-make-game> -DPACK=$<TARGET_FILE:vorn-pack>
                 -DINSPECT=$<TARGET_FILE:vorn-inspect> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/tools-inspect
                 -DCASE=inspect -P ${CMAKE_CURRENT_LIST_DIR}/scripts/tools_run.cmake)
# vorn-pack refuses a game's root (it holds the data folder) and names the
# folder to pack.
add_test(NAME Tools.PackRefusesAGameRoot
         COMMAND ${CMAKE_COMMAND} -DMAKE_GAME=$<TARGET_FILE:vorn-make-game> -DPACK=$<TARGET_FILE:vorn-pack>
                 -DINSPECT=$<TARGET_FILE:vorn-inspect> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/tools-pack-root
                 -DCASE=pack-root -P ${CMAKE_CURRENT_LIST_DIR}/scripts/tools_run.cmake)
# vorn-pack refuses to write the archive inside the folder it packs.
add_test(NAME Tools.PackRefusesAnArchiveInsideItsFolder
         COMMAND ${CMAKE_COMMAND} -DMAKE_GAME=$<TARGET_FILE:vorn-make-game> -DPACK=$<TARGET_FILE:vorn-pack>
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/tools-pack-inside
                 -DCASE=pack-inside -P ${CMAKE_CURRENT_LIST_DIR}/scripts/tools_run.cmake)
set_tests_properties(Tools.UsageAndArguments Tools.InspectReadsPackedGames Tools.PackRefusesAGameRoot
                     Tools.PackRefusesAnArchiveInsideItsFolder PROPERTIES TIMEOUT 120)
