# pm_check_help(<target> LIBRARY <library> SCRIPT <script.rc> [TABLE <id>]
#               [INCLUDE <dir>...])
#
# Checks at build time, with hmcheck, that the help library holds a panel
# for every panel id that the help tables of the resource script name (only
# table <id> when TABLE is given). A missing panel, a malformed library or a
# subtable the script lacks fails the build of <target>, naming the problem;
# the check runs again when the library, the script or a file the script
# includes changes. INCLUDE folders are searched as pm_add_resources does.
function(pm_check_help target)
    cmake_parse_arguments(H "" "LIBRARY;SCRIPT;TABLE" "INCLUDE" ${ARGN})
    if(NOT H_LIBRARY OR NOT H_SCRIPT OR H_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "pm_check_help: needs LIBRARY and SCRIPT (${H_UNPARSED_ARGUMENTS})")
    endif()
    get_filename_component(lib "${H_LIBRARY}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(rc "${H_SCRIPT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(rc_dir "${rc}" DIRECTORY)
    get_filename_component(lib_name "${lib}" NAME)
    get_filename_component(platform_dir "${PM_RES_PLATFORM_DIR}" ABSOLUTE)

    set(args)
    if(H_TABLE)
        list(APPEND args --table "${H_TABLE}")
    endif()
    foreach(dir IN LISTS H_INCLUDE)
        get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        list(APPEND args -I "${dir}")
    endforeach()
    list(APPEND args -I "${rc_dir}" -I "${platform_dir}")

    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}_${lib_name}.helpcheck")
    add_custom_command(
        OUTPUT "${stamp}"
        COMMAND hmcheck ${args} --stamp "${stamp}" --depfile "${stamp}.d" "${rc}" "${lib}"
        DEPENDS hmcheck "${rc}" "${lib}"
        DEPFILE "${stamp}.d"
        COMMENT "Checking help library ${lib_name}"
        VERBATIM)
    string(MAKE_C_IDENTIFIER "${target}_${lib_name}_helpcheck" check)
    add_custom_target(${check} DEPENDS "${stamp}")
    add_dependencies(${target} ${check})
endfunction()
