# Runs the player once and checks its exit code and what it wrote.
#   -DPLAYER=path -DWORK=dir -DEXPECT_CODE=n [-DENV=a=1|b=2] [-DARGS=a|b]
#   [-DEXPECT_FILES=relative|names] [-DEXPECT_STDERR=text] [-DIN_WORK=1];
#   %WORK% stands for WORK; IN_WORK runs the player with WORK as its current folder.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
foreach(v ENV ARGS EXPECT_FILES)
  string(REPLACE "|" ";" ${v} "${${v}}")
  string(REPLACE "%WORK%" "${WORK}" ${v} "${${v}}")
endforeach()
set(cwd)
if(IN_WORK)
  set(cwd WORKING_DIRECTORY "${WORK}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ENV} "${PLAYER}" ${ARGS} ${cwd}
                RESULT_VARIABLE code ERROR_VARIABLE err OUTPUT_VARIABLE out TIMEOUT 60)
if(NOT code STREQUAL "${EXPECT_CODE}")
  message(FATAL_ERROR "exit code ${code}, expected ${EXPECT_CODE}\nstderr:\n${err}")
endif()
foreach(f IN LISTS EXPECT_FILES)
  if(NOT EXISTS "${WORK}/${f}")
    message(FATAL_ERROR "missing ${f}\nstderr:\n${err}")
  endif()
endforeach()
if(DEFINED EXPECT_STDERR AND NOT err MATCHES "${EXPECT_STDERR}")
  message(FATAL_ERROR "stderr lacks '${EXPECT_STDERR}':\n${err}")
endif()
