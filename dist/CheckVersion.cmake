# Fails unless every program in FILES carries VERSION (major.minor.patch) in
# its version block: the numbers and their string forms, as windres reads
# them back from the program.
#   cmake -DWINDRES=windres -DVERSION=3.0.0 "-DFILES=a.exe;b.exe" -P CheckVersion.cmake
string(REPLACE "." ", " numbers "${VERSION}, 0")
foreach(file IN LISTS FILES)
  execute_process(COMMAND ${WINDRES} -i ${file} -O rc OUTPUT_VARIABLE resources RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${file}: windres cannot read its resources")
  endif()
  foreach(wanted "FILEVERSION ${numbers}\n" "PRODUCTVERSION ${numbers}\n" "\"FileVersion\", \"${numbers}\""
                 "\"ProductVersion\", \"${numbers}\"")
    string(FIND "${resources}" "${wanted}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${file}: no ${wanted} in its version block")
    endif()
  endforeach()
  message(STATUS "${file}: version ${numbers}")
endforeach()
