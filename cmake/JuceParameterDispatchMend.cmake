# The framework's VST3 host (JUCE 7.0.5) gives every plug-in instance a timer
# of its own, 60 times a second, that hands parameter values set off the
# message thread (a plug-in's output parameters, changes from the audio
# thread) to the plug-in's edit controller. A show of 256 instances makes
# 15,000 timer calls a second on the message thread and keeps the timer
# thread re-sorting 256 timers, with nothing to hand over: most of what the
# idle program spends. The mend keeps one timer, 60 times a second, for all
# instances, which looks at them only when a value was set off the message
# thread since its last pass; each instance still hands over only the values
# set since then, on the message thread, as before.
set(kestrum_dispatch_old [=[class EditControllerParameterDispatcher  : private Timer
{
public:
    ~EditControllerParameterDispatcher() override { stopTimer(); }
]=])
set(kestrum_dispatch_new [=[class EditControllerParameterDispatcher
{
public:
    ~EditControllerParameterDispatcher() { ticker->remove (this); }
]=])

set(kestrum_dispatch_push_old [=[        else
            cache.set (index, value);
    }
]=])
set(kestrum_dispatch_push_new [=[        else
        {
            cache.set (index, value);
            ticker->noteValueSet();
        }
    }
]=])

set(kestrum_dispatch_start_old [=[    void start (Vst::IEditController& controllerIn)
    {
        controller = &controllerIn;
        cache = CachedParamValues { getAllParamIDs (controllerIn) };
        startTimerHz (60);
    }
]=])
set(kestrum_dispatch_start_new [=[    void start (Vst::IEditController& controllerIn)
    {
        // Out of the shared pass while its controller and cache change.
        ticker->remove (this);
        controller = &controllerIn;
        cache = CachedParamValues { getAllParamIDs (controllerIn) };
        ticker->add (this);
    }
]=])

set(kestrum_dispatch_timer_old [=[private:
    void timerCallback() override
    {
        flush();
    }

    CachedParamValues cache;
    Vst::IEditController* controller = nullptr;
};]=])
set(kestrum_dispatch_timer_new [=[private:
    // The one timer that flushes every started dispatcher on the message
    // thread. Dispatchers join and leave it from any thread; `lock` guards
    // the list, and a dispatcher that leaves waits for a pass in progress.
    struct Ticker  : private Timer
    {
        ~Ticker() override { stopTimer(); }

        void add (EditControllerParameterDispatcher* dispatcher)
        {
            const ScopedLock sl (lock);
            dispatchers.addIfNotAlreadyThere (dispatcher);
            startTimerHz (60);
        }

        void remove (EditControllerParameterDispatcher* dispatcher)
        {
            const ScopedLock sl (lock);
            dispatchers.removeFirstMatchingValue (dispatcher);

            if (dispatchers.isEmpty())
                stopTimer();
        }

        // Any thread, the audio thread too: never locks or allocates.
        void noteValueSet() noexcept { valueSet.store (true, std::memory_order_release); }

        void timerCallback() override
        {
            // A value set after this look is handed over now or at the next pass.
            if (! valueSet.exchange (false, std::memory_order_acquire))
                return;

            const ScopedLock sl (lock);

            for (auto* dispatcher : dispatchers)
                dispatcher->flush();
        }

        CriticalSection lock;
        Array<EditControllerParameterDispatcher*> dispatchers;
        std::atomic<bool> valueSet { false };
    };

    SharedResourcePointer<Ticker> ticker;
    CachedParamValues cache;
    Vst::IEditController* controller = nullptr;
};]=])

kestrum_mend_juce_file(juce_audio_processors format_types/juce_VST3PluginFormat.cpp
    kestrum_dispatch_old kestrum_dispatch_new
    kestrum_dispatch_push_old kestrum_dispatch_push_new
    kestrum_dispatch_start_old kestrum_dispatch_start_new
    kestrum_dispatch_timer_old kestrum_dispatch_timer_new)
