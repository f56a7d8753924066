# Joins text files into one licence text for the resources.
#   cmake -DOUTPUT=<file> -DINPUTS=<a|b|...> [-DLATIN1=ON] -P Compose.cmake
# With LATIN1 the result is re-encoded from UTF-8 to Latin-1, characters
# outside Latin-1 spelt in their nearest ASCII form (the about dialog reads
# the toolkit's licence as Latin-1).
set(text "")
string(REPLACE "|" ";" inputs "${INPUTS}")
foreach(input IN LISTS inputs)
    file(READ "${input}" part)
    string(STRIP "${part}" part)
    string(APPEND text "${part}\n\n\n")
endforeach()
if(NOT LATIN1)
    file(WRITE "${OUTPUT}" "${text}")
    return()
endif()
file(WRITE "${OUTPUT}.utf8" "${text}")
execute_process(COMMAND iconv -f UTF-8 -t ISO-8859-1//TRANSLIT "${OUTPUT}.utf8"
                OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE result)
file(REMOVE "${OUTPUT}.utf8")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "iconv could not re-encode ${OUTPUT}")
endif()
