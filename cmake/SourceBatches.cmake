# Compiles a target's sources in batches: each batch is one generated source
# that includes several of the target's own, so the framework's headers (most
# of the time a source takes to compile) are read once per batch instead of
# once per file.
#
# The generated sources name their files relative to the checkout, never by
# absolute path, so the compiler cache finds a batch again when the same
# commit is built in another folder (CI builds a fresh clone).
#
# A source is left out of every batch, and compiled alone as before, when it
# has compile settings of its own (definitions, options, include folders),
# is generated, lies outside the checkout, or sets SKIP_UNITY_BUILD_INCLUSION.

option(KESTRUM_SOURCE_BATCHES "Compile each target's sources in batches" ON)
set(KESTRUM_SOURCE_BATCH_SIZE 8 CACHE STRING "Sources per batch")

function(kestrum_source_batches target)
    if(NOT KESTRUM_SOURCE_BATCHES)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(sourceDir ${target} SOURCE_DIR)

    set(batchable "")
    set(alone "")
    foreach(source IN LISTS sources)
        if(IS_ABSOLUTE "${source}")
            set(path "${source}")
        else()
            set(path "${sourceDir}/${source}")
        endif()
        cmake_path(NORMAL_PATH path)
        set(own "")
        foreach(property GENERATED SKIP_UNITY_BUILD_INCLUSION COMPILE_DEFINITIONS
                         COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
            get_source_file_property(value "${path}" ${property})
            if(value)
                set(own TRUE)
            endif()
        endforeach()
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE inCheckout)
        if(own OR NOT inCheckout OR NOT path MATCHES "\\.(cpp|cc|cxx)$")
            list(APPEND alone "${source}")
        else()
            list(APPEND batchable "${path}")
        endif()
    endforeach()

    list(LENGTH batchable count)
    if(count LESS 2)
        return()
    endif()

    set(batchFiles "")
    set(content "")
    set(inBatch 0)
    set(batchIndex 0)
    foreach(path IN LISTS batchable)
        cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE relative)
        string(APPEND content "#include \"${relative}\"\n")
        math(EXPR inBatch "${inBatch} + 1")
        if(inBatch EQUAL KESTRUM_SOURCE_BATCH_SIZE)
            _kestrum_write_batch()
        endif()
    endforeach()
    if(inBatch GREATER 0)
        _kestrum_write_batch()
    endif()

    set_property(TARGET ${target} PROPERTY SOURCES ${alone} ${batchFiles})
    # The batches include their files by paths from the checkout's root.
    target_compile_options(${target} PRIVATE "SHELL:-iquote ${PROJECT_SOURCE_DIR}")
endfunction()

# Part of kestrum_source_batches: writes the batch gathered so far (only when
# its text changed, so that configuring again rebuilds nothing).
macro(_kestrum_write_batch)
    set(batchFile "${CMAKE_CURRENT_BINARY_DIR}/batches/${target}_${batchIndex}.cpp")
    file(CONFIGURE OUTPUT "${batchFile}"
        CONTENT "// Generated from the target's sources; do not edit.\n${content}")
    list(APPEND batchFiles "${batchFile}")
    set(content "")
    set(inBatch 0)
    math(EXPR batchIndex "${batchIndex} + 1")
endmacro()
