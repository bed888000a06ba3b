# The framework's Linux event loop (JUCE 7.0.5) keeps the list of file
# descriptor callbacks due in one pass in a member, and calls them from it.
# A callback that runs a nested message loop (a modal question, a short pump
# while plug-in windows close) clears and refills that list under the outer
# pass, which then goes on through entries that are gone: it calls a freed or
# empty function, seen as a crash when a plug-in whose editor is open is
# removed, or skips the message queue's callback, seen as a quit that never
# ends. The mend gives each pass a list of its own and calls only callbacks
# still registered when their turn comes, so a plug-in editor's callback is
# not called after the editor has gone.
#
# The module is compiled from a copy in the build folder with that one
# function replaced; a framework whose text differs stops the configure, so
# the mend is looked at again rather than silently lost.
set(kestrum_events_source "${JUCE_MODULES_DIR}/juce_events")

set(kestrum_events_copy "${CMAKE_BINARY_DIR}/juce-mended/juce_events")
# Copies keep their times, and the mended file is written only when its text
# changes, so a configure does not make the module compile again.
file(COPY "${kestrum_events_source}/" DESTINATION "${kestrum_events_copy}"
     PATTERN "juce_linux_Messaging.cpp" EXCLUDE)

set(kestrum_loop_file "${kestrum_events_copy}/native/juce_linux_Messaging.cpp")
file(READ "${kestrum_events_source}/native/juce_linux_Messaging.cpp" kestrum_loop_text)

set(kestrum_loop_old [=[    bool dispatchPendingEvents()
    {
        callbackStorage.clear();
        getFunctionsToCallThisTime (callbackStorage);

        // CriticalSection should be available during the callback
        for (auto& fn : callbackStorage)
            (*fn)();

        return ! callbackStorage.empty();
    }]=])
set(kestrum_loop_new [=[    bool dispatchPendingEvents()
    {
        // A list of this pass's own: a callback may run a nested loop, whose
        // passes must not change the list this one is walking.
        std::vector<SharedCallback> due;
        getFunctionsToCallThisTime (due);

        // CriticalSection should be available during the callback
        for (auto& fn : due)
            if (isStillRegistered (fn))
                (*fn)();

        return ! due.empty();
    }

    // False once its descriptor was unregistered (or registered anew) by a
    // callback earlier in the same pass: what it would call may be gone.
    bool isStillRegistered (const std::shared_ptr<std::function<void()>>& fn) const
    {
        const ScopedLock sl (lock);

        for (const auto& entry : callbacks)
            if (entry.second == fn)
                return true;

        return false;
    }]=])

string(FIND "${kestrum_loop_text}" "${kestrum_loop_old}" kestrum_loop_at)
if(kestrum_loop_at EQUAL -1)
    message(FATAL_ERROR "The framework's Linux event loop is not the one the event-loop mend was written for: "
                        "look at cmake/JuceEventLoopMend.cmake again")
endif()
string(REPLACE "${kestrum_loop_old}" "${kestrum_loop_new}" kestrum_loop_text "${kestrum_loop_text}")
set(kestrum_loop_written "")
if(EXISTS "${kestrum_loop_file}")
    file(READ "${kestrum_loop_file}" kestrum_loop_written)
endif()
if(NOT kestrum_loop_written STREQUAL kestrum_loop_text)
    file(WRITE "${kestrum_loop_file}" "${kestrum_loop_text}")
endif()

get_target_property(kestrum_events_sources juce_events INTERFACE_SOURCES)
list(TRANSFORM kestrum_events_sources REPLACE "^${kestrum_events_source}/" "${kestrum_events_copy}/")
set_property(TARGET juce_events PROPERTY INTERFACE_SOURCES ${kestrum_events_sources})
