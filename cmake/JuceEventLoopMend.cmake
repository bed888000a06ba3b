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

kestrum_mend_juce_file(juce_events native/juce_linux_Messaging.cpp kestrum_loop_old kestrum_loop_new)
