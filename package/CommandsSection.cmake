# Writes help2man's include file with a COMMANDS section: the help of every
# command that 'lodpatch --help' lists, as it prints it.
#   cmake -DLODPATCH=path/to/lodpatch -DOUTPUT=commands.h2m -P CommandsSection.cmake
execute_process(COMMAND ${LODPATCH} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${LODPATCH} --help failed")
endif()
string(REGEX MATCH "Commands:\n(  [^\n]*\n)+" listed "${help}")
string(REGEX MATCHALL "\n  [a-z-]+" commands "${listed}")

set(section "[COMMANDS]\n")
foreach(command IN LISTS commands)
  string(STRIP "${command}" command)
  execute_process(COMMAND ${LODPATCH} ${command} --help OUTPUT_VARIABLE usage RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${LODPATCH} ${command} --help failed")
  endif()
  # roff: a backslash is \e, and a line must not start with a control character.
  string(REPLACE "\\" "\\e" usage "${usage}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" usage "${usage}")
  string(APPEND section ".SS ${command}\n.nf\n${usage}.fi\n")
endforeach()
file(WRITE ${OUTPUT} "${section}")
