# The interface's languages, read from resources/languages.txt, the one list
# of them (its head says what a row holds). Sets
#   QUORVEL_LANGUAGE_CODES      the codes, in menu order
#   QUORVEL_LANGUAGE_COUNTRIES  for each code, the country whose flag stands for it
# and writes kelo/app/LanguageRows.h below QUORVEL_GENERATED_HEADERS (an
# include path of every layer): the number of languages as
# QUORVEL_LANGUAGE_COUNT and the rows of kelo::languages(), {code, native
# name} each, as QUORVEL_LANGUAGE_ROWS. A row the build cannot use stops the
# configuration and names its line.

set(QUORVEL_GENERATED_HEADERS "${PROJECT_BINARY_DIR}/generated-headers")
set(language_list "${PROJECT_SOURCE_DIR}/resources/languages.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${language_list}")

file(STRINGS "${language_list}" language_lines ENCODING UTF-8)
set(QUORVEL_LANGUAGE_CODES "")
set(QUORVEL_LANGUAGE_COUNTRIES "")
set(language_rows "")
set(line_number 0)
foreach(line IN LISTS language_lines)
    math(EXPR line_number "${line_number} + 1")
    if(line MATCHES "^[ \t]*(#.*)?$")
        continue()
    endif()
    # the name is written into a C string as it is: no quote, no backslash
    if(NOT line MATCHES "^([a-z][a-z])[ \t]+([a-z]+)[ \t]+([^\"\\\\]+)$")
        message(FATAL_ERROR "${language_list}:${line_number}: not a row of code, country and name: ${line}")
    endif()
    set(code "${CMAKE_MATCH_1}")
    set(country "${CMAKE_MATCH_2}")
    string(STRIP "${CMAKE_MATCH_3}" name)
    if(code IN_LIST QUORVEL_LANGUAGE_CODES)
        message(FATAL_ERROR "${language_list}:${line_number}: the code ${code} stands in an earlier row already")
    endif()
    list(APPEND QUORVEL_LANGUAGE_CODES ${code})
    list(APPEND QUORVEL_LANGUAGE_COUNTRIES ${country})
    list(APPEND language_rows "    {\"${code}\", \"${name}\"},")
endforeach()
list(LENGTH QUORVEL_LANGUAGE_CODES language_count)
# English is the language the program falls back on, and the menu's first
list(FIND QUORVEL_LANGUAGE_CODES en english_row)
if(NOT english_row EQUAL 0)
    message(FATAL_ERROR "${language_list}: the first row is English (en)")
endif()

list(JOIN language_rows " \\\n" language_rows)
file(CONFIGURE OUTPUT "${QUORVEL_GENERATED_HEADERS}/kelo/app/LanguageRows.h" CONTENT [[
// Made by the build from resources/languages.txt (cmake/Languages.cmake):
// change that file, not this one.
#pragma once

#define QUORVEL_LANGUAGE_COUNT @language_count@
#define QUORVEL_LANGUAGE_ROWS \
@language_rows@
]] @ONLY)
