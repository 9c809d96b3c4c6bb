# Shared by the whole-program run scripts: runs the player on a game folder in
# WORK with the environment already set, and reads the transcript it wrote.
#   vorn_run_player(GAME TRANSCRIPT_FILE OUT_RC OUT_ERR OUT_TRANSCRIPT)
function(vorn_run_player game transcript_file out_rc out_err out_transcript)
  execute_process(COMMAND ${PLAYER} -f "${game}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  WORKING_DIRECTORY ${WORK} TIMEOUT 120)
  set(transcript "")
  if(EXISTS ${transcript_file})
    file(READ ${transcript_file} transcript)
  endif()
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_err} "${err}" PARENT_SCOPE)
  set(${out_transcript} "${transcript}" PARENT_SCOPE)
endfunction()

# The same, failing the test unless the run ended with exit code 0.
function(vorn_run_player_ok game transcript_file out_transcript)
  vorn_run_player("${game}" ${transcript_file} rc err transcript)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "exit ${rc}\n${err}\n${transcript}")
  endif()
  set(${out_transcript} "${transcript}" PARENT_SCOPE)
endfunction()
