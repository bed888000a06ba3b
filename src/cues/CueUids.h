#pragma once

#include <juce_core/juce_core.h>

// The uids of the cues, groups and lists that exist now. Stop and fade cues,
// cue control cues, triggers and workspaces find their cue by uid, so a new
// uid is drawn until it names no cue that exists; a uid read from a stored
// show is kept as it was, even when it repeats one, since other stored
// objects refer to it.
//
// Threads: any (cues are made on the message thread, tests make them
// anywhere); a mutex guards the set.
namespace cueUids
{
    // A uid that no existing cue has, never 0; it counts as taken until released.
    juce::int32 claimFresh();

    // A stored uid, taken as it is.
    void claim (juce::int32 uid);

    // One claim of the uid ends (the cue went or took another uid).
    void release (juce::int32 uid);

    bool isTaken (juce::int32 uid);
}
