#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

class Cue;

// Follows what some cues (or cue lists) are called, their number and shown
// name, and tells when one of them changes, so that a rename shows wherever
// the name is shown. A cue's change messages come at every GO and every edit
// as well: only a changed name or number is told. Message thread.
class CueNamesWatch : private juce::ChangeListener
{
public:
    explicit CueNamesWatch (std::function<void()> onRenamed);
    ~CueNamesWatch() override;

    // The cues followed from now on, in place of those before (null ones are
    // left out).
    void follow (const std::vector<Cue*>&);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void stopFollowing();
    static juce::String describe (const Cue&);

    struct Followed
    {
        juce::WeakReference<Cue> cue;
        juce::String shown;
    };

    std::function<void()> onRenamed;
    std::vector<Followed> followed;

    JUCE_DECLARE_NON_COPYABLE (CueNamesWatch)
};
