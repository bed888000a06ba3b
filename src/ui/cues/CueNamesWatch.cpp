/*
 * Reports renames by comparing each followed cue's current number and name with the text kept from
 * the last look. Calling follow sets the cues and takes that text; a change message then checks
 * them all.
 */
#include "ui/cues/CueNamesWatch.h"

#include "cues/Cue.h"

#include <algorithm>

CueNamesWatch::CueNamesWatch (std::function<void()> renamed) : onRenamed (std::move (renamed))
{
}

CueNamesWatch::~CueNamesWatch()
{
    stopFollowing();
}

juce::String CueNamesWatch::describe (const Cue& cue)
{
    // The separator keeps "1" with "2a" apart from "12" with "a".
    return cue.getCueNumber() + "\n" + cue.getDisplayName();
}

void CueNamesWatch::follow (const std::vector<Cue*>& cues)
{
    std::vector<Cue*> wanted;

    for (auto* cue : cues)
        if (cue != nullptr)
            wanted.push_back (cue);

    // A deleted cue reads as null here and wanted holds no nulls, so it forces a new registration.
    const auto same = wanted.size() == followed.size()
                      && std::equal (wanted.begin(), wanted.end(), followed.begin(), [] (Cue* c, const Followed& f) { return f.cue == c; });

    if (! same)
    {
        stopFollowing();

        for (auto* cue : wanted)
        {
            cue->addChangeListener (this);
            followed.push_back ({ cue, {} });
        }
    }

    for (auto& f : followed)
        f.shown = describe (*f.cue);
}

void CueNamesWatch::stopFollowing()
{
    for (auto& f : followed)
        if (auto* cue = f.cue.get())
            cue->removeChangeListener (this);

    followed.clear();
}

void CueNamesWatch::changeListenerCallback (juce::ChangeBroadcaster*)
{
    bool renamed = false;

    for (auto& f : followed)
    {
        if (auto* cue = f.cue.get(); cue != nullptr && describe (*cue) != f.shown)
        {
            f.shown = describe (*cue);
            renamed = true;
        }
    }

    // Called once after the loop, however many changed: a callback that calls follow can rebuild
    // the vector.
    if (renamed && onRenamed != nullptr)
        onRenamed();
}
