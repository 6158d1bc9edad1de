# The serial, engine and images libraries keep no mutable object of static storage: every port
# table, device port, run state and test seam belongs to an object its caller owns. Lists each object that objdump finds in a
# writable data section (constant tables sit in .rodata or .data.rel.ro); the compiler's own
# exception-handling reference does not count.
# Usage: cmake -DOBJDUMP=<objdump> -DLIBRARY=<archive> -P check_static_state.cmake
execute_process(COMMAND ${OBJDUMP} -t ${LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objdump could not read ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${table}")
set(found "")
foreach(line IN LISTS lines)
  if(line MATCHES " O \\.(data|bss|tdata|tbss)" AND NOT line MATCHES "\\.data\\.rel\\.ro"
     AND NOT line MATCHES "__gxx_personality_v0")
    string(APPEND found "\n  ${line}")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "mutable objects of static storage in ${LIBRARY}:${found}")
endif()
