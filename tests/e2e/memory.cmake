# The player's memory ceiling (VORN_MEMORY_MB) as the user meets it.

# A value that is no size in range stops the start before anything is read,
# with exit code 2 and the rule, which names the least.
vorn_player_run(MalformedMemoryCeilingRefusesToStart 2
  ENV VORN_HEADLESS=1 VORN_FRAMES=1 VORN_MEMORY_MB=0
  STDERR "VORN_MEMORY_MB must be a size in MiB from [0-9]+ .the least the player starts with on this machine. to 1048576, not '0'")

# The demo game, its movie and its save under a ceiling of 512 MiB: the
# ceiling never touches an ordinary game (every other run plays under the
# machine's default).
foreach(case flora-path save-continue)
  add_test(NAME DemoE2E.UnderACeilingOf512MiB.${case}
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:vorn-player> -DMAKER=$<TARGET_FILE:vorn-make-demo>
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e/demo-ceiling-${case} -DCASE=${case}
                   -P ${CMAKE_CURRENT_LIST_DIR}/scripts/demo_run.cmake)
  set_tests_properties(DemoE2E.UnderACeilingOf512MiB.${case} PROPERTIES TIMEOUT 180 ENVIRONMENT "VORN_MEMORY_MB=512")
endforeach()

# At the least ceiling the player accepts, every library it starts comes up:
# the demo headless, and the demo and a MIDI game presented through GL on a
# virtual display.
add_test(NAME MemoryCeiling.TheLeastLetsEveryLibraryStart
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/scripts/virtual-display.sh
                 sh ${CMAKE_CURRENT_LIST_DIR}/scripts/least_ceiling.sh $<TARGET_FILE:vorn-player>
                 $<TARGET_FILE:vorn-make-demo> $<TARGET_FILE:vorn-make-game> ${CMAKE_CURRENT_BINARY_DIR}/e2e/least-ceiling)
set_tests_properties(MemoryCeiling.TheLeastLetsEveryLibraryStart PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
                     ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
