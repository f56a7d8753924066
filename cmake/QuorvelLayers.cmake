# Helpers that keep the layer structure visible in the build.

function(quorvel_compiler_setup)
    add_compile_options(-Wall -Wextra)
    # A switch over an enumeration that has no default label and misses one
    # of the enumeration's values does not build, whatever the warning
    # settings. A switch with a default label is not checked: the step
    # machines, the table of settings keys and the switches over a state
    # file's status have none, and rely on this.
    add_compile_options(-Werror=switch)
    # The program's own log lines carry no source file and line; the package
    # reader passes its own to the logger explicitly.
    add_compile_definitions(QT_NO_MESSAGELOGCONTEXT)
    if(QUORVEL_WERROR)
        add_compile_options(-Werror)
    endif()
    if(QUORVEL_SANITIZE)
        add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                            -fno-omit-frame-pointer)
        add_link_options(-fsanitize=address,undefined)
    endif()
    if(QUORVEL_FUZZ)
        if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
            message(FATAL_ERROR "The fuzz targets need clang (CXX=clang++)")
        endif()
        add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                            -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
        add_link_options(-fsanitize=address,undefined)
    endif()
endfunction()

# quorvel_layer(<name> [DEPENDS <targets>...] [OBJECTS <object libraries>...])
#
# Makes the static library of one layer from every .cpp below the current
# folder. Files named *Registrations.cpp fill global registries from static
# initialisers; a linker would drop them from a static library because nothing
# refers to them, so they go to an OBJECT library <name>_registrations that
# every executable links directly (see quorvel_link_layers).
#
# Every layer has the source root and the headers the configuration writes
# (QUORVEL_GENERATED_HEADERS, laid out as the source tree) as include path.
#
# Designer forms (*.ui) below the folder are compiled by uic. OBJECTS names
# OBJECT libraries that, like the registrations, register themselves from
# static initialisers (compiled resources) and so are linked into every
# executable that links the layer.
function(quorvel_layer name)
    cmake_parse_arguments(LAYER "" "" "DEPENDS;OBJECTS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    file(GLOB_RECURSE forms CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.ui")
    set(registrations ${sources})
    list(FILTER registrations INCLUDE REGEX "Registrations\\.cpp$")
    list(FILTER sources EXCLUDE REGEX "Registrations\\.cpp$")

    set(compiled ${sources})
    list(FILTER compiled INCLUDE REGEX "\\.cpp$")
    if(compiled)
        add_library(${name} STATIC ${sources} ${forms})
        target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}" "${QUORVEL_GENERATED_HEADERS}")
        target_link_libraries(${name} PUBLIC ${LAYER_DEPENDS})
        if(forms)
            set_target_properties(${name} PROPERTIES AUTOUIC ON)
        endif()
    else()
        # a layer whose first source has not arrived yet
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}" "${QUORVEL_GENERATED_HEADERS}")
        target_link_libraries(${name} INTERFACE ${LAYER_DEPENDS})
    endif()
    set_property(GLOBAL PROPERTY QUORVEL_DEPENDS_${name} ${LAYER_DEPENDS})
    set_property(GLOBAL PROPERTY QUORVEL_OBJECTS_${name} ${LAYER_OBJECTS})
    set_property(GLOBAL APPEND PROPERTY QUORVEL_LAYERS ${name})

    if(registrations)
        add_library(${name}_registrations OBJECT ${registrations})
        target_link_libraries(${name}_registrations PUBLIC ${name})
        set_property(GLOBAL PROPERTY QUORVEL_REGISTRATIONS_${name} ${name}_registrations)
    endif()
endfunction()

# Collects <layer> and every layer it depends on, transitively.
function(_quorvel_layer_closure layer out)
    set(result ${layer})
    get_property(deps GLOBAL PROPERTY QUORVEL_DEPENDS_${layer})
    foreach(dep IN LISTS deps)
        get_property(known GLOBAL PROPERTY QUORVEL_LAYERS)
        if(dep IN_LIST known)
            _quorvel_layer_closure(${dep} sub)
            list(APPEND result ${sub})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES result)
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# quorvel_link_layers(<executable> <layer>...)
#
# Links the given layers into an executable together with the registration
# objects of those layers and of everything below them.
function(quorvel_link_layers target)
    set(all)
    foreach(layer IN LISTS ARGN)
        _quorvel_layer_closure(${layer} closure)
        list(APPEND all ${closure})
    endforeach()
    list(REMOVE_DUPLICATES all)
    target_link_libraries(${target} PRIVATE ${ARGN})
    foreach(layer IN LISTS all)
        get_property(registrations GLOBAL PROPERTY QUORVEL_REGISTRATIONS_${layer})
        if(registrations)
            target_link_libraries(${target} PRIVATE ${registrations})
        endif()
        get_property(objects GLOBAL PROPERTY QUORVEL_OBJECTS_${layer})
        if(objects)
            target_link_libraries(${target} PRIVATE ${objects})
        endif()
    endforeach()
endfunction()
