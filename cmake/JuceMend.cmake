# Compiles one source file of a framework module from a mended copy in the
# build folder, the rest of the module as it is.
#
#   kestrum_mend_juce_file(<module> <file below the module> <old> <new> [<old> <new>]...)
#
# Each <old>/<new> pair names two variables: every occurrence of the first's
# text is replaced by the second's. A text that is not found stops the
# configure, so a framework whose text differs has its mend looked at again
# rather than silently lost. A file may be mended by more than one call (two
# faults of one file, each with its reason beside it): a later call goes on
# from the text the earlier ones left.
function(kestrum_mend_juce_file module file)
    set(source "${JUCE_MODULES_DIR}/${module}")
    set(copy "${CMAKE_BINARY_DIR}/juce-mended/${module}")
    get_filename_component(name "${file}" NAME)

    # Copies keep their times, and the mended file is written only when its
    # text changes, so a configure does not make the module compile again.
    # A module may have several files mended: the copy leaves out every file
    # of the module mended in this configure or the last one, so that a later
    # call's copy does not put back the original of an earlier mend (and so
    # touch it). kestrum_finish_juce_mends() puts back a file whose mend has
    # gone.
    get_property(mendedBefore GLOBAL PROPERTY KESTRUM_MENDED_FILES_${module})
    set_property(GLOBAL APPEND PROPERTY KESTRUM_MENDED_MODULES ${module})
    set_property(GLOBAL APPEND PROPERTY KESTRUM_MENDED_FILES_${module} ${file})
    get_property(mendedNow GLOBAL PROPERTY KESTRUM_MENDED_FILES_${module})
    set(exclusions)
    foreach(mended IN LISTS mendedNow KESTRUM_MENDED_FILES_${module})
        get_filename_component(mendedName "${mended}" NAME)
        list(APPEND exclusions PATTERN "${mendedName}" EXCLUDE)
    endforeach()
    file(COPY "${source}/" DESTINATION "${copy}" ${exclusions})

    if(file IN_LIST mendedBefore)
        get_property(text GLOBAL PROPERTY "KESTRUM_MENDED_TEXT_${module}/${file}")
    else()
        file(READ "${source}/${file}" text)
    endif()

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

    # Written by kestrum_finish_juce_mends(), once every mend of the file is in.
    set_property(GLOBAL PROPERTY "KESTRUM_MENDED_TEXT_${module}/${file}" "${text}")

    get_target_property(sources ${module} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${source}/" "${copy}/")
    set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES ${sources})
endfunction()

# Called once after every mend: each mended file is written with all its
# mends, and a file mended by the last configure but not by this one gets its
# original text back, written anew so that its module compiles again.
function(kestrum_finish_juce_mends)
    get_property(modules GLOBAL PROPERTY KESTRUM_MENDED_MODULES)
    list(APPEND modules ${KESTRUM_MENDED_MODULES})
    list(REMOVE_DUPLICATES modules)

    foreach(module IN LISTS modules)
        get_property(mendedNow GLOBAL PROPERTY KESTRUM_MENDED_FILES_${module})
        list(REMOVE_DUPLICATES mendedNow)
        foreach(file IN LISTS mendedNow)
            set(copy "${CMAKE_BINARY_DIR}/juce-mended/${module}/${file}")
            get_property(text GLOBAL PROPERTY "KESTRUM_MENDED_TEXT_${module}/${file}")
            set(written "")
            if(EXISTS "${copy}")
                file(READ "${copy}" written)
            endif()
            if(NOT written STREQUAL text)
                file(WRITE "${copy}" "${text}")
            endif()
        endforeach()
        foreach(file IN LISTS KESTRUM_MENDED_FILES_${module})
            if(NOT file IN_LIST mendedNow AND EXISTS "${JUCE_MODULES_DIR}/${module}/${file}")
                file(READ "${JUCE_MODULES_DIR}/${module}/${file}" text)
                file(WRITE "${CMAKE_BINARY_DIR}/juce-mended/${module}/${file}" "${text}")
            endif()
        endforeach()
        set(KESTRUM_MENDED_FILES_${module} ${mendedNow} CACHE INTERNAL "files of ${module} mended by the last configure")
    endforeach()

    get_property(modules GLOBAL PROPERTY KESTRUM_MENDED_MODULES)
    list(REMOVE_DUPLICATES modules)
    set(KESTRUM_MENDED_MODULES ${modules} CACHE INTERNAL "framework modules mended by the last configure")
endfunction()
