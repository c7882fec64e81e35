# PROGRAM needs no shared library but the C and C++ runtime (and, in a
# sanitizer build, the sanitizers'): every other one would be loaded and
# relocated at each start, a form's report included, which uses none.
# READELF is the readelf to read it with.
execute_process(COMMAND ${READELF} -W --dynamic ${PROGRAM} OUTPUT_VARIABLE out
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf --dynamic ${PROGRAM} exited with ${status}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(runtime "^(libstdc\\+\\+|libm|libgcc_s|libc|libasan|libubsan)\\.so")
set(others)
foreach(line ${lines})
  if(line MATCHES "\\(NEEDED\\).*\\[(.+)\\]")
    set(library ${CMAKE_MATCH_1})
    if(NOT library MATCHES "${runtime}")
      list(APPEND others ${library})
    endif()
  endif()
endforeach()
if(others)
  message(FATAL_ERROR "${PROGRAM} needs ${others}, which a form's report does not use")
endif()
