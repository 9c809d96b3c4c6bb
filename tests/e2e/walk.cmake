# The hero crosses a small map under scripted keys in the headless player;
# touch and confirm starts end the game early (see scripts/walk_run.cmake).
add_test(NAME Player.ScriptedWalkStartsTouchAndConfirmEvents
         COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:vorn-player> -DMAKER=$<TARGET_FILE:vorn-make-walk>
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/walk-run -P ${CMAKE_CURRENT_LIST_DIR}/scripts/walk_run.cmake)
set_tests_properties(Player.ScriptedWalkStartsTouchAndConfirmEvents PROPERTIES TIMEOUT 120)
