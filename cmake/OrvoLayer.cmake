# One library per folder of src/. Each target exposes only its own headers:
# a per-target include root holds a single link to the target's folder, so
# "#include \"model/...\"" only resolves for targets that link orvo_model.
#
#   orvo_layer(<target> <folder> [EXCLUDE <subfolders>...] [DEPS <targets and libraries>...])
#
# EXCLUDE leaves subfolders that are targets of their own out of the sources
# (src/platform/report is orvo_report, so that orvo_platform does not link Qt).
# <folder> may be nested ("platform/report"). Every target records its source
# folder in the global property ORVO_TARGET_FOLDERS ("<folder under src/>=
# <target>"), which tests/CMakeLists.txt uses to build each test folder
# against its own target.
function(orvo_layer name folder)
    cmake_parse_arguments(ARG "" "" "EXCLUDE;DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(excluded ${ARG_EXCLUDE})
        list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${excluded}/")
    endforeach()
    set(root ${CMAKE_BINARY_DIR}/include/${name})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${root}/${folder})
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
    endif()
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${root})
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${root})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()

    file(RELATIVE_PATH src_folder ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY ORVO_TARGET_FOLDERS "${src_folder}=${name}")
endfunction()
