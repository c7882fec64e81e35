# Makes the spectra files of the tests in OUT from the text inputs in DATA,
# with ProteoWizard's converters TXT2MZML and MSCONVERT (libpwiz-tools), as
# a user's files would be made. Relative names keep the files the same
# wherever the build folder is.
#
# - levels.txt (txt2mzml's input: scan, MS level, m/z, intensity): four
#   spectra of MS levels 1, 2, 1, 1 declaring neither profile nor centroid,
#   as levels.mzML (64-bit, indexed), levels-32.mzML (32-bit), and with
#   msconvert's default of 64-bit m/z and 32-bit intensities
#   levels-zlib.mzML, levels-noindex.mzML and levels-gzip.mzML.gz; damaged as
#   damaged-base64.mzML (the first array's base64 text four characters
#   short), damaged-zlib.mzML (bytes before the first zlib stream) and
#   truncated.mzML (the first half of levels.mzML).
# - profile.txt: one spectrum of two profile peaks, declaring nothing in
#   profile-undeclared.mzML; msconvert's mzXML declares it profile data
#   (profile.mzXML), and profile.mzML keeps that.
# - repeats.txt: one spectrum of profile peaks whose m/z repeat in 32 bits
#   (1000 and 1000.00001 are one float), declared profile data by msconvert's
#   mzXML and stored 32-bit in repeats.mzML, as a Thermo profile file holds.
# - centroid.ms1 (the MS1 text format): two centroided MS1 spectra taken at
#   1.5 and 2.25 minutes, as centroid.mzXML.
# - fragments-input.mgf: two MS2 spectra, the first taken at 300.5 seconds,
#   the second with no time, written again by msconvert as fragments.mgf.
# - EXAMPLES, the example spectra's txt2mzml inputs (a list), each made
#   again as example-NAME.mzML for comparison with the committed one.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
foreach(input levels.txt profile.txt repeats.txt centroid.ms1 fragments-input.mgf)
  file(COPY_FILE ${DATA}/${input} ${OUT}/${input})
endforeach()
foreach(example ${EXAMPLES})
  get_filename_component(example_name ${example} NAME)
  file(COPY_FILE ${example} ${OUT}/${example_name})
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${OUT} OUTPUT_QUIET ERROR_VARIABLE errors
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}): ${errors}")
  endif()
endfunction()

function(convert input output)
  run(${MSCONVERT} ${input} ${ARGN} --outfile ${output} -o .)
endfunction()

run(${TXT2MZML} levels.txt levels.mzML)
convert(levels.mzML levels-32.mzML --32)
convert(levels.mzML levels-zlib.mzML --zlib)
convert(levels.mzML levels-noindex.mzML --noindex)
convert(levels.mzML levels-gzip.mzML --gzip)
run(${TXT2MZML} profile.txt profile-undeclared.mzML)
convert(profile-undeclared.mzML profile.mzXML --mzXML)
convert(profile.mzXML profile.mzML --mzML)
run(${TXT2MZML} repeats.txt repeats-undeclared.mzML)
convert(repeats-undeclared.mzML repeats.mzXML --mzXML)
convert(repeats.mzXML repeats.mzML --mzML --32)
convert(centroid.ms1 centroid.mzXML --mzXML)
convert(fragments-input.mgf fragments.mgf --mgf)
foreach(example ${EXAMPLES})
  get_filename_component(example_name ${example} NAME)
  get_filename_component(example_stem ${example} NAME_WE)
  run(${TXT2MZML} ${example_name} example-${example_stem}.mzML)
endforeach()

# The text between the first <binary> and the next </binary> of `file`,
# with `edit` applied, written as `output`.
function(edit_first_array file output edit)
  file(READ ${OUT}/${file} text)
  string(FIND "${text}" "<binary>" open)
  string(FIND "${text}" "</binary>" close)
  if(open EQUAL -1 OR close EQUAL -1)
    message(FATAL_ERROR "${file} holds no binary array")
  endif()
  math(EXPR start "${open} + 8")
  math(EXPR length "${close} - ${start}")
  string(SUBSTRING "${text}" 0 ${start} before)
  string(SUBSTRING "${text}" ${start} ${length} array)
  string(SUBSTRING "${text}" ${close} -1 after)
  if(edit STREQUAL "shorten")
    string(LENGTH "${array}" array_length)
    math(EXPR array_length "${array_length} - 4")
    string(SUBSTRING "${array}" 0 ${array_length} array)
  else()
    string(PREPEND array "AAAA")
  endif()
  file(WRITE ${OUT}/${output} "${before}${array}${after}")
endfunction()

edit_first_array(levels.mzML damaged-base64.mzML shorten)
edit_first_array(levels-zlib.mzML damaged-zlib.mzML prepend)
file(SIZE ${OUT}/levels.mzML size)
math(EXPR half "${size} / 2")
file(READ ${OUT}/levels.mzML first_half LIMIT ${half})
file(WRITE ${OUT}/truncated.mzML "${first_half}")
