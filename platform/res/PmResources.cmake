# pm_add_resources(<target> <script.rc> [INCLUDE <dir>...])
#
# Compiles a resource script with pmrc at build time and links the result
# into <target>. #include and RCINCLUDE files are looked up beside the file
# that names them, then in the INCLUDE folders, the script's folder and
# platform/. pmrc writes a depfile, so editing the script, a header it
# includes or a file it embeds rebuilds the resources.
#
# The generated file registers its resources from a static initialiser that
# nothing references by name, so a linker would drop it from a static
# library's archive. It is therefore compiled as an OBJECT library whose
# object file is added to the link line of <target> as a plain object
# ($<TARGET_OBJECTS>): an executable links it directly, and a static library
# passes it on to whatever executable links that library. Link each script
# into one library or executable only.
function(pm_add_resources target script)
    cmake_parse_arguments(R "" "" "INCLUDE" ${ARGN})
    if(R_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "pm_add_resources: unexpected arguments ${R_UNPARSED_ARGUMENTS}")
    endif()
    get_filename_component(rc "${script}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(rc_dir "${rc}" DIRECTORY)
    get_filename_component(rc_name "${rc}" NAME_WE)
    get_filename_component(platform_dir "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/.." ABSOLUTE)

    set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_${rc_name}_rc.cpp")
    set(depfile "${out}.d")
    set(include_args)
    foreach(dir IN LISTS R_INCLUDE)
        get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        list(APPEND include_args -I "${dir}")
    endforeach()
    list(APPEND include_args -I "${rc_dir}" -I "${platform_dir}")

    add_custom_command(
        OUTPUT "${out}"
        COMMAND pmrc "${rc}" -o "${out}" --depfile "${depfile}" ${include_args}
        DEPENDS "${rc}" pmrc
        DEPFILE "${depfile}"
        COMMENT "Compiling resources ${rc_name}.rc"
        VERBATIM)

    set(objects "${target}_${rc_name}_resources")
    add_library(${objects} OBJECT "${out}")
    target_link_libraries(${objects} PRIVATE pm_res)
    target_link_libraries(${target} PRIVATE pm_res "$<TARGET_OBJECTS:${objects}>")
endfunction()
