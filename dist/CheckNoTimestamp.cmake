# Fails unless every PE file in FILES has a TimeDateStamp of 0.
#   cmake -DOBJDUMP=objdump "-DFILES=a.exe;b.exe" -P CheckNoTimestamp.cmake
foreach(file IN LISTS FILES)
  execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
  string(REGEX MATCH "Time/Date[ \t]+[^\n]*" stamp "${headers}")
  if(NOT status EQUAL 0 OR NOT stamp MATCHES "Thu Jan  1 00:00:00 1970|00000000")
    message(FATAL_ERROR "${file}: ${stamp}")
  endif()
  message(STATUS "${file}: ${stamp}")
endforeach()
