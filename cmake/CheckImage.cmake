# Checks a linked image before conversion: nothing undefined (it would be a
# null call at run time) and no static constructors (firmware never runs them).
execute_process(COMMAND ${NM} -u ${SO} OUTPUT_VARIABLE undefined RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${SO}")
endif()
string(STRIP "${undefined}" undefined)
if(NOT undefined STREQUAL "")
  message(FATAL_ERROR "${SO} has undefined symbols:\n${undefined}")
endif()
execute_process(COMMAND ${OBJDUMP} -h ${SO} OUTPUT_VARIABLE sections RESULT_VARIABLE rc)
if(sections MATCHES "\\.(init_array|ctors)[ \t]+0*[1-9a-f]")
  message(FATAL_ERROR "${SO} has static constructors")
endif()
