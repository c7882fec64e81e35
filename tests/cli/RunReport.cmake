# Runs kestrin-report on FORM in a fresh folder WORK, as a user would from a
# folder holding TABLE as its groupmass.txt; keeps standard output and error.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY_FILE ${TABLE} ${WORK}/groupmass.txt)
execute_process(COMMAND ${PROGRAM} ${FORM} WORKING_DIRECTORY ${WORK}
                OUTPUT_FILE ${WORK}/stdout.txt ERROR_FILE ${WORK}/stderr.txt
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kestrin-report exited with ${status}")
endif()
