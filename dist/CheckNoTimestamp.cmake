# Fails unless every PE file in FILES, and a copy of it stripped by the STRIP
# command (in WORK), has a TimeDateStamp of 0.
#   cmake -DOBJDUMP=objdump "-DSTRIP=strip" "-DFILES=a.exe;b.exe" -DWORK=dir -P CheckNoTimestamp.cmake
function(check_stamp file)
  execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
  string(REGEX MATCH "Time/Date[ \t]+[^\n]*" stamp "${headers}")
  if(NOT status EQUAL 0 OR NOT stamp MATCHES "Thu Jan  1 00:00:00 1970")
    message(FATAL_ERROR "${file}: ${stamp}")
  endif()
  message(STATUS "${file}: ${stamp}")
endfunction()

file(MAKE_DIRECTORY ${WORK})
foreach(file IN LISTS FILES)
  check_stamp(${file})
  get_filename_component(name ${file} NAME)
  execute_process(COMMAND ${STRIP} -o ${WORK}/${name} ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot strip ${file}")
  endif()
  check_stamp(${WORK}/${name})
endforeach()
