#pragma once

#include <juce_core/juce_core.h>

// Walks an array of followers from the last to the first. Before each step the
// index is limited to the current count minus one, because a callback may
// remove followers (itself or others) on the way; the walk then goes on over
// those that remain. A follower may be visited twice when one below it leaves.
// The callback returns false to stop, for instance when the walk's owner was
// deleted by it.
template <typename ArrayType, typename Callback>
void walkFromLast (ArrayType& array, Callback&& callback)
{
    for (int i = array.size() - 1;; --i)
    {
        i = juce::jmin (i, array.size() - 1);

        if (i < 0 || ! callback (array.getUnchecked (i)))
            return;
    }
}
