# The framework's Linux window (JUCE 7.0.5) runs a repaint tick of its own for
# every native window, at the display's refresh rate or at 100 Hz where the
# display gives none (as under Xvfb or a plain X server), whether the window
# is shown or hidden and whether anything is left to paint. A program with a
# few hidden tool windows wakes its timer thread and its message thread many
# hundred times a second while it shows nothing new: CPU a stage machine on
# battery or beside another program pays for nothing.
#
# The mend runs the tick only while the window is shown. A shown window whose
# last paint has gone out (nothing left to paint, its back-buffer released a
# few seconds after its last paint) ticks at 10 Hz, and any repaint asked of
# it brings the full rate back at once. A window with a listener on its
# display refresh keeps the full rate while shown; one added to an idle window
# is found at the next slow tick.
set(kestrum_tick_idle_old [=[        void repaint (Rectangle<int> area)
        {
            regionsNeedingRepaint.add (area * peer.currentScaleFactor);
        }
]=])
string(CONCAT kestrum_tick_idle_new "${kestrum_tick_idle_old}" [=[
        // Nothing left to paint or to release: the window's tick may slow down.
        bool isIdle() const
        {
            return regionsNeedingRepaint.isEmpty() && image.isNull()
                && XWindowSystem::getInstance()->getNumPaintsPendingForWindow (peer.windowH) == 0;
        }
]=])

set(kestrum_tick_visible_old [=[    void setVisible (bool shouldBeVisible) override
    {
        XWindowSystem::getInstance()->setVisible (windowH, shouldBeVisible);
    }]=])
set(kestrum_tick_visible_new [=[    void setVisible (bool shouldBeVisible) override
    {
        XWindowSystem::getInstance()->setVisible (windowH, shouldBeVisible);

        // A hidden window has nothing to show: its tick stops until it is shown.
        shownOnScreen = shouldBeVisible;
        tickingIdle = false;
        updateVBlankTimer();
    }]=])

set(kestrum_tick_repaint_old [=[    void repaint (const Rectangle<int>& area) override
    {
        if (repainter != nullptr)
            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));
    }]=])
set(kestrum_tick_repaint_new [=[    void repaint (const Rectangle<int>& area) override
    {
        if (repainter != nullptr)
            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));

        if (tickingIdle)
        {
            tickingIdle = false;
            updateVBlankTimer();
        }
    }]=])

set(kestrum_tick_timer_old [=[    void onVBlank()
    {
        vBlankListeners.call ([] (auto& l) { l.onVBlank(); });

        if (repainter != nullptr)
            repainter->dispatchDeferredRepaints();
    }

    void updateVBlankTimer()
    {
        if (auto* display = Desktop::getInstance().getDisplays().getDisplayForRect (bounds))
        {
            // Some systems fail to set an explicit refresh rate, or ask for a refresh rate of 0
            // (observed on Raspbian Bullseye over VNC). In these situations, use a fallback value.
            const auto newIntFrequencyHz = roundToInt (display->verticalFrequencyHz.value_or (0.0));
            const auto frequencyToUse = newIntFrequencyHz != 0 ? newIntFrequencyHz : 100;

            if (vBlankManager.getTimerInterval() != frequencyToUse)
                vBlankManager.startTimerHz (frequencyToUse);
        }
    }]=])
set(kestrum_tick_timer_new [=[    void onVBlank()
    {
        vBlankListeners.call ([] (auto& l) { l.onVBlank(); });

        if (repainter != nullptr)
            repainter->dispatchDeferredRepaints();

        const auto idle = vBlankListeners.isEmpty() && (repainter == nullptr || repainter->isIdle());

        if (idle != tickingIdle)
        {
            tickingIdle = idle;
            updateVBlankTimer();
        }
    }

    void updateVBlankTimer()
    {
        if (! shownOnScreen)
        {
            vBlankManager.stopTimer();
            return;
        }

        if (auto* display = Desktop::getInstance().getDisplays().getDisplayForRect (bounds))
        {
            // Some systems fail to set an explicit refresh rate, or ask for a refresh rate of 0
            // (observed on Raspbian Bullseye over VNC). In these situations, use a fallback value.
            const auto newIntFrequencyHz = roundToInt (display->verticalFrequencyHz.value_or (0.0));
            const auto frequencyToUse = tickingIdle ? idleTickHz : (newIntFrequencyHz > 0 ? newIntFrequencyHz : 100);
            const auto intervalMs = jmax (1, 1000 / frequencyToUse);

            // Compared as an interval, so that a window that moves does not
            // restart a tick already running at its rate.
            if (vBlankManager.getTimerInterval() != intervalMs)
                vBlankManager.startTimer (intervalMs);
        }
    }

    // The rate of a shown window's tick while it has nothing to paint.
    static constexpr int idleTickHz = 10;

    // Whether the window is shown (its tick runs) and whether its tick runs
    // at the idle rate; both on the message thread.
    bool shownOnScreen = false, tickingIdle = false;]=])

kestrum_mend_juce_file(juce_gui_basics native/juce_linux_Windowing.cpp
    kestrum_tick_idle_old kestrum_tick_idle_new
    kestrum_tick_visible_old kestrum_tick_visible_new
    kestrum_tick_repaint_old kestrum_tick_repaint_new
    kestrum_tick_timer_old kestrum_tick_timer_new)
