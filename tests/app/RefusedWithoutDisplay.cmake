# Runs ./PROGRAM with the comma-separated ARGUMENTS in PROGRAM_DIR with no
# display at all: a usage error must be refused before any window, with
# exit status 2, nothing on standard output and exactly MESSAGE (and a line
# end) on standard error.
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
unset(ENV{QT_QPA_PLATFORM})
string(REPLACE "," ";" ARGUMENTS "${ARGUMENTS}")
execute_process(COMMAND ./${PROGRAM} ${ARGUMENTS} WORKING_DIRECTORY ${PROGRAM_DIR}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "${PROGRAM} ${ARGUMENTS} exited with ${status}: ${err}")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} ${ARGUMENTS} wrote to standard output: ${out}")
endif()
if(NOT err STREQUAL "${MESSAGE}\n")
  message(FATAL_ERROR "${PROGRAM} ${ARGUMENTS} wrote\n${err}\ninstead of\n${MESSAGE}")
endif()
