# Compiles one source file of a framework module from a mended copy in the
# build folder, the rest of the module as it is.
#
#   kestrum_mend_juce_file(<module> <file below the module> <old> <new> [<old> <new>]...)
#
# Each <old>/<new> pair names two variables: every occurrence of the first's
# text is replaced by the second's. A text that is not found stops the
# configure, so a framework whose text differs has its mend looked at again
# rather than silently lost.
function(kestrum_mend_juce_file module file)
    set(source "${JUCE_MODULES_DIR}/${module}")
    set(copy "${CMAKE_BINARY_DIR}/juce-mended/${module}")
    get_filename_component(name "${file}" NAME)

    # Copies keep their times, and the mended file is written only when its
    # text changes, so a configure does not make the module compile again.
    file(COPY "${source}/" DESTINATION "${copy}" PATTERN "${name}" EXCLUDE)
    file(READ "${source}/${file}" text)

    set(pairs ${ARGN})
    while(pairs)
        list(POP_FRONT pairs old new)
        string(FIND "${text}" "${${old}}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${module}/${file} is not the text its mend (${old}) was written for: "
                                "look at the mend in ${CMAKE_CURRENT_LIST_FILE} again")
        endif()
        string(REPLACE "${${old}}" "${${new}}" text "${text}")
    endwhile()

    set(written "")
    if(EXISTS "${copy}/${file}")
        file(READ "${copy}/${file}" written)
    endif()
    if(NOT written STREQUAL text)
        file(WRITE "${copy}/${file}" "${text}")
    endif()

    get_target_property(sources ${module} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${source}/" "${copy}/")
    set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES ${sources})
endfunction()
