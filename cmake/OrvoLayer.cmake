# One library per folder of src/. Each target exposes only its own headers:
# a per-target include root holds a single link to the target's folder, so
# "#include \"model/...\"" only resolves for targets that link orvo_model.
#
#   orvo_layer(<target> <folder> [DEPS <targets and libraries>...])
#
# <folder> is the include prefix (e.g. "platform" or "platform/report"). A
# subfolder with a CMakeLists.txt of its own is another target: its sources
# stay out of this one. Every target records its source folder in the global
# property ORVO_TARGET_FOLDERS ("<folder relative to src/>=<target>"), which
# tests/CMakeLists.txt uses to build each test folder against its own target.
function(orvo_layer name folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB_RECURSE nested LIST_DIRECTORIES false CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    foreach(list_file ${nested})
        get_filename_component(nested_dir ${list_file} DIRECTORY)
        list(FILTER sources EXCLUDE REGEX "^${nested_dir}/")
    endforeach()

    set(root ${CMAKE_BINARY_DIR}/include/${name})
    get_filename_component(link_parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${link_parent})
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
