# render_pictures(TARGET <target> OUTPUT_DIR <dir> PICTURES name:width:height...)
# Renders <name>.svg of the calling folder into OUTPUT_DIR at 1x (NAME.png)
# and 2x (NAME@2x.png), and adds an ALL target that builds them.
# Needs the svg2png target (tools/svg2png) somewhere in the same build.
function(render_pictures)
    cmake_parse_arguments(R "" "TARGET;OUTPUT_DIR" "PICTURES" ${ARGN})
    if(NOT R_TARGET OR NOT R_OUTPUT_DIR)
        message(FATAL_ERROR "render_pictures: TARGET and OUTPUT_DIR are required")
    endif()

    set(_outputs)
    foreach(_entry IN LISTS R_PICTURES)
        string(REPLACE ":" ";" _fields "${_entry}")
        list(GET _fields 0 _name)
        list(GET _fields 1 _width)
        list(GET _fields 2 _height)
        math(EXPR _width2 "${_width} * 2")
        math(EXPR _height2 "${_height} * 2")

        set(_source "${CMAKE_CURRENT_SOURCE_DIR}/${_name}.svg")
        set(_out1 "${R_OUTPUT_DIR}/${_name}.png")
        set(_out2 "${R_OUTPUT_DIR}/${_name}@2x.png")

        add_custom_command(
            OUTPUT "${_out1}" "${_out2}"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${R_OUTPUT_DIR}"
            COMMAND svg2png "${_source}" "${_out1}" ${_width} ${_height}
            COMMAND svg2png "${_source}" "${_out2}" ${_width2} ${_height2}
            DEPENDS "${_source}" svg2png
            COMMENT "Rendering ${_name}.png"
            VERBATIM)
        list(APPEND _outputs "${_out1}" "${_out2}")
    endforeach()

    add_custom_target(${R_TARGET} ALL DEPENDS ${_outputs})
endfunction()
