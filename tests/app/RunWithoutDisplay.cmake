# Runs ./PROGRAM ARGUMENT in PROGRAM_DIR with no display at all (no DISPLAY,
# WAYLAND_DISPLAY or QT_QPA_PLATFORM): it must exit with 0, write nothing to
# standard error and write exactly EXPECTED's bytes to standard output.
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
unset(ENV{QT_QPA_PLATFORM})
execute_process(COMMAND ./${PROGRAM} ${ARGUMENT} WORKING_DIRECTORY ${PROGRAM_DIR}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
file(READ ${EXPECTED} expected)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ${ARGUMENT} exited with ${status}: ${err}")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} ${ARGUMENT} wrote to standard error: ${err}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "${PROGRAM} ${ARGUMENT} wrote\n${out}\ninstead of\n${expected}")
endif()
