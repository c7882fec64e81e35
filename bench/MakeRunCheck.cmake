# Runs kestrin-make-run (PROGRAM) as the committed example run and study
# were made, in WORK, and fails unless every file it writes is the
# committed one (in EXAMPLES) byte for byte: ProteoWizard's writer gives
# the same bytes for the same spectra, so the examples stay what the
# generator makes.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(arguments "run;lc-glycans.mzML" "study;study")
  execute_process(COMMAND ${PROGRAM} ${arguments} WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "kestrin-make-run ${arguments} exited with ${status}: ${errors}")
  endif()
endforeach()
file(GLOB_RECURSE made RELATIVE ${WORK} ${WORK}/*)
file(GLOB committed RELATIVE ${EXAMPLES} ${EXAMPLES}/lc-glycans.mzML ${EXAMPLES}/lc-glycans-truth.tsv
     ${EXAMPLES}/study/*)
list(SORT made)
list(SORT committed)
if(NOT made STREQUAL committed)
  message(FATAL_ERROR "kestrin-make-run writes ${made}, but the examples hold ${committed}")
endif()
foreach(file ${made})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${file} ${EXAMPLES}/${file}
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "examples/${file} is not what kestrin-make-run writes")
  endif()
endforeach()
