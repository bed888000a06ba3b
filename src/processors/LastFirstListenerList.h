#pragma once

#include <juce_core/juce_core.h>

// The listener list of processors and of their owners: the listener
// registered last is called first, null and duplicate registrations are
// ignored, and a listener may remove itself or any other listener while it is
// being called. Removal during a call neither skips a listener nor calls one
// twice: every pass in progress moves its position down when a listener below
// it leaves. A listener added during a pass is not called in that pass.
//
// Message thread only; the list does not own its listeners.
template <typename ListenerType>
class LastFirstListenerList
{
public:
    LastFirstListenerList() = default;

    void add (ListenerType* listener)
    {
        if (listener != nullptr)
            listeners.addIfNotAlreadyThere (listener);
    }

    void remove (ListenerType* listener)
    {
        const auto index = listeners.indexOf (listener);

        if (index < 0)
            return;

        listeners.remove (index);

        // A pass whose next listener sat above the removed one would now skip
        // one; its position follows the shift.
        for (auto* pass = passes; pass != nullptr; pass = pass->outer)
            if (index < pass->position)
                --pass->position;
    }

    // Drops every listener; passes in progress stop after their current call.
    void clear()
    {
        listeners.clear();

        for (auto* pass = passes; pass != nullptr; pass = pass->outer)
            pass->position = 0;
    }

    bool contains (ListenerType* listener) const { return listeners.contains (listener); }
    int size() const noexcept { return listeners.size(); }

    // Calls `function (listener)` on every listener, last registered first.
    template <typename Function>
    void call (Function&& function)
    {
        Pass pass { listeners.size(), passes };
        passes = &pass;

        while (--pass.position >= 0)
        {
            // Listeners added during the pass sit above it and are never reached.
            if (pass.position >= listeners.size())
                pass.position = listeners.size() - 1;

            if (pass.position < 0)
                break;

            function (listeners.getUnchecked (pass.position));
        }

        passes = pass.outer;
    }

private:
    struct Pass
    {
        int position;  // the index called last; the next call goes one below
        Pass* outer;
    };

    juce::Array<ListenerType*> listeners;
    Pass* passes = nullptr; // the passes in progress, innermost first

    JUCE_DECLARE_NON_COPYABLE (LastFirstListenerList)
};
