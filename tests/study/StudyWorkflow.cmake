# The study through its Snakemake workflow, each step a job, against the
# same study in one process on one thread and on several: the tables must
# be the same bytes. Variables: KESTRIN (kestrin-report), SOURCE (the
# repository), WORK (a folder of the test's own), SNAKEMAKE (the program,
# or a false value when it is missing).
if(NOT SNAKEMAKE)
  message("snakemake is missing: the workflow is not run (scripts/install-deps.sh installs it)")
  cmake_language(EXIT 77)
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(options --ppm 10 --ions [M-H]-,[M-2H]2-,[M-3H]3- --isotope-errors 1
            --rules ${SOURCE}/examples/n-glycans.rules)
set(study --study ${SOURCE}/examples/study/SAMPLES.tsv --formulas ${SOURCE}/examples/groupformula.txt
          ${options})

foreach(threads 1 4)
  execute_process(COMMAND ${KESTRIN} ${study} --quiet --threads ${threads}
                          --study-table ${WORK}/table-${threads}.csv --matrix ${WORK}/matrix-${threads}.csv
                          ${SOURCE}/examples/lc-glycans.dat
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "kestrin-report --study on ${threads} threads exited ${status}: ${errors}")
  endif()
endforeach()

list(JOIN options " " typed)
execute_process(COMMAND ${SNAKEMAKE} -s ${SOURCE}/workflows/Snakefile --cores 2 --quiet
                        --directory ${WORK}
                        --config sheet=${SOURCE}/examples/study/SAMPLES.tsv
                                 form=${SOURCE}/examples/lc-glycans.dat
                                 formulas=${SOURCE}/examples/groupformula.txt
                                 "options=${typed}"
                                 table=${WORK}/table-workflow.csv matrix=${WORK}/matrix-workflow.csv
                                 work=${WORK}/steps kestrin=${KESTRIN}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "snakemake exited ${status}:\n${output}\n${errors}")
endif()

foreach(table table matrix)
  file(READ ${WORK}/${table}-1.csv one HEX)
  if(one STREQUAL "")
    message(FATAL_ERROR "${table}-1.csv is empty")
  endif()
  foreach(other 4 workflow)
    file(READ ${WORK}/${table}-${other}.csv bytes HEX)
    if(NOT bytes STREQUAL one)
      message(FATAL_ERROR "${table}-${other}.csv differs from ${table}-1.csv")
    endif()
  endforeach()
endforeach()
