# Runs a copy of kestrin-report installed in a fresh prefix, WORK/prefix
# (the program in BINDIR), with MODULE where the program looks for the
# spectra module (MODULE_FROM_PROGRAM from its folder): "garbage" is bytes
# that are no shared object, "none" is no file, anything else a file copied
# there. The program runs with the comma-separated ARGUMENTS in WORK/run,
# which holds copies of the files INPUTS lists. It must exit with STATUS;
# write OUT's bytes to standard output and ERR's to standard error (nothing
# when not given), or, with CAUSE, the one line saying that the module at
# its place cannot be loaded for that cause; and leave in WORK/run only
# the inputs and, when REPORT is given, a Masses.txt of REPORT's bytes.
file(REMOVE_RECURSE ${WORK})
set(bin ${WORK}/prefix/${BINDIR})
file(MAKE_DIRECTORY ${bin} ${WORK}/run)
file(COPY ${PROGRAM} DESTINATION ${bin})
get_filename_component(program_name ${PROGRAM} NAME)
# The program names the module by its own resolved folder.
file(REAL_PATH ${bin} real_bin)
cmake_path(APPEND real_bin ${MODULE_FROM_PROGRAM} OUTPUT_VARIABLE module)
cmake_path(NORMAL_PATH module)
get_filename_component(module_dir ${module} DIRECTORY)
if(MODULE STREQUAL "garbage")
  file(MAKE_DIRECTORY ${module_dir})
  file(WRITE ${module} "These bytes stand where the spectra module should be, but they are no "
                       "shared object of any kind.\n")
elseif(NOT MODULE STREQUAL "none")
  file(MAKE_DIRECTORY ${module_dir})
  file(COPY_FILE ${MODULE} ${module})
endif()

string(REPLACE "," ";" INPUTS "${INPUTS}")
set(left "")
foreach(input ${INPUTS})
  file(COPY ${input} DESTINATION ${WORK}/run)
  get_filename_component(name ${input} NAME)
  list(APPEND left ${name})
endforeach()
if(REPORT)
  list(APPEND left Masses.txt)
endif()

string(REPLACE "," ";" ARGUMENTS "${ARGUMENTS}")
execute_process(COMMAND ${bin}/${program_name} ${ARGUMENTS} WORKING_DIRECTORY ${WORK}/run
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
set(run "${program_name} ${ARGUMENTS} (module: ${MODULE})")

if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "${run} exited with ${status} instead of ${STATUS}: ${err}")
endif()
set(expected_out "")
if(OUT)
  file(READ ${OUT} expected_out)
endif()
if(NOT out STREQUAL expected_out)
  message(FATAL_ERROR "${run} wrote to standard output\n${out}\ninstead of\n${expected_out}")
endif()
set(expected_err "")
if(ERR)
  file(READ ${ERR} expected_err)
elseif(DEFINED CAUSE)
  set(expected_err "${program_name}: ${module}: cannot load the spectra reader (${CAUSE})\n")
endif()
if(NOT err STREQUAL expected_err)
  message(FATAL_ERROR "${run} wrote to standard error\n${err}\ninstead of\n${expected_err}")
endif()

file(GLOB found RELATIVE ${WORK}/run ${WORK}/run/*)
list(SORT found)
list(SORT left)
if(NOT found STREQUAL left)
  message(FATAL_ERROR "${run} left ${found} in its folder instead of ${left}")
endif()
if(REPORT)
  file(READ ${WORK}/run/Masses.txt report)
  file(READ ${REPORT} expected_report)
  if(NOT report STREQUAL expected_report)
    message(FATAL_ERROR "${run} wrote the report\n${report}\ninstead of\n${expected_report}")
  endif()
endif()
file(REMOVE_RECURSE ${WORK})
