# JUCE's modules are compiled once, into kestrum_juce, and every target of the
# project links that library. The module targets are linked PRIVATE so their
# sources compile here only; their include paths and definitions are passed on.

find_package(PkgConfig REQUIRED)
pkg_check_modules(KESTRUM_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)

add_library(kestrum_juce STATIC)

target_link_libraries(kestrum_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_opengl
        juce::juce_osc
        juce::juce_dsp
    PUBLIC
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        PkgConfig::KESTRUM_CODECS)

set(KESTRUM_JUCE_DEFINITIONS
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_JACK=1
    JUCE_ALSA=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_PLUGINHOST_VST=0
    JUCE_USE_CURL=1
    JUCE_WEB_BROWSER=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    JUCE_JACK_CLIENT_NAME="Kestrum"
    JUCE_APPLICATION_NAME_STRING="Kestrum"
    JUCE_APPLICATION_VERSION_STRING="2022.2.2")

target_compile_definitions(kestrum_juce PUBLIC ${KESTRUM_JUCE_DEFINITIONS})

# The framework's own MP3 decoder, for the audio cues' files; it stands behind
# the same header checks as the other formats (cues/audio/AudioFileCheck).
# Only the audio formats module needs the switch: everything else reaches the
# decoder through the format manager's basic formats, so the compile lines of
# the rest stay as they were. The module's file is named as the module target
# gives it: a mended module compiles from its copy in the build folder.
get_target_property(kestrum_format_sources juce_audio_formats INTERFACE_SOURCES)
list(FILTER kestrum_format_sources INCLUDE REGEX "/juce_audio_formats\\.cpp$")
set_source_files_properties(${kestrum_format_sources}
    TARGET_DIRECTORY kestrum_juce PROPERTIES COMPILE_DEFINITIONS JUCE_USE_MP3AUDIOFORMAT=1)

# Re-export what the module targets carry, so the rest of the project sees the
# same headers and definitions without compiling the module sources again.
foreach(module IN ITEMS juce_core juce_events juce_data_structures juce_graphics
        juce_gui_basics juce_gui_extra juce_audio_basics juce_audio_devices
        juce_audio_formats juce_audio_processors juce_audio_utils juce_opengl
        juce_osc juce_dsp)
    target_include_directories(kestrum_juce SYSTEM PUBLIC
        $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(kestrum_juce PUBLIC
        $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
endforeach()

target_link_libraries(kestrum_juce PUBLIC juce::juce_recommended_config_flags)

# Under UndefinedBehaviorSanitizer two checks stop a run inside the
# framework's own code, with nothing of ours on the way: its FLAC reader shifts
# negative samples left, and a channel set of more than 128 discrete channels
# (the hardware nodes take up to 1024) holds channel types past the range of
# their enum. GCC gives both their plain integer meaning, so those two checks
# are left out of the framework's modules; our own code keeps them.
if(KESTRUM_ASAN)
    target_compile_options(kestrum_juce PRIVATE -fno-sanitize=shift-base,enum)
endif()
