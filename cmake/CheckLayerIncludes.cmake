# cmake -DQUORVEL_SOURCE_DIR=<source root> -DQUORVEL_LAYERS=<targets> -P CheckLayerIncludes.cmake
#
# QUORVEL_LAYERS holds the layers' targets bottom up, separated by commas,
# as the build registers them (the global property QUORVEL_LAYERS); each
# target names its folder (kelo_core is kelo/core).
#
# Fails when a source file of a layer includes a header of a layer above it,
# or when a file of the window layer includes the device link, the
# installation layer, the device protocol or hidapi. The layers link each
# other publicly and share the source root as include path, so neither the
# compiler nor the linker stops such an include: this check does.

if(NOT QUORVEL_SOURCE_DIR)
    message(FATAL_ERROR "Give the source root with -DQUORVEL_SOURCE_DIR=<folder>")
endif()
if(NOT QUORVEL_LAYERS)
    message(FATAL_ERROR "Give the layers' targets, bottom up, with -DQUORVEL_LAYERS=<target>,<target>,...")
endif()

# The layers' folders, bottom up.
string(REPLACE "," ";" targets "${QUORVEL_LAYERS}")
set(layers "")
foreach(target IN LISTS targets)
    string(REPLACE "_" "/" folder "${target}")
    if(NOT IS_DIRECTORY "${QUORVEL_SOURCE_DIR}/${folder}")
        message(FATAL_ERROR "The layer ${target} has no folder ${folder}")
    endif()
    list(APPEND layers "${folder}")
endforeach()
# What the window may not include although it sits above it: it shows what
# the update state machine emits and never reaches a device itself.
set(window_layer kelo/ui)
set(window_forbidden kelo/device/ kelo/install/ vesk/zephon/ hidapi/ hidapi.h)

set(violations "")
list(LENGTH layers layer_count)
math(EXPR last "${layer_count} - 1")
foreach(index RANGE ${last})
    list(GET layers ${index} layer)
    set(above "")
    if(index LESS last)
        math(EXPR first_above "${index} + 1")
        foreach(upper RANGE ${first_above} ${last})
            list(GET layers ${upper} folder)
            list(APPEND above "${folder}/")
        endforeach()
    endif()
    set(forbidden ${above})
    if(layer STREQUAL window_layer)
        list(APPEND forbidden ${window_forbidden})
    endif()
    if(NOT forbidden)
        continue()
    endif()

    file(GLOB_RECURSE sources "${QUORVEL_SOURCE_DIR}/${layer}/*.h" "${QUORVEL_SOURCE_DIR}/${layer}/*.cpp")
    foreach(source IN LISTS sources)
        file(RELATIVE_PATH shown "${QUORVEL_SOURCE_DIR}" "${source}")
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" included "${line}")
            foreach(prefix IN LISTS forbidden)
                string(FIND "${included}" "${prefix}" at)
                if(at EQUAL 0)
                    list(APPEND violations "${shown} includes ${included}")
                endif()
            endforeach()
        endforeach()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n  " listed)
    message(FATAL_ERROR "Includes across the layers:\n  ${listed}")
endif()
message(STATUS "Every layer includes only itself and the layers below it")
