#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Records in "ProjectLoad.xml" of the settings folder which step of a project
// load is being attempted, just before it runs. When the program dies during
// that step the file survives, and at the next load the same step is
// recognised and the user may skip it, so that one bad plug-in does not make
// a project impossible to open. Message thread only.
class ProjectLoadLogger
{
public:
    ProjectLoadLogger();
    virtual ~ProjectLoadLogger();

    // Starts recording; answers the step a load that did not complete was
    // attempting (empty when there was none).
    juce::String begin();
    // Only while recording: the file names the step.
    void setLastAction (const juce::String& step);
    // True for the step that crashed last time once the user agreed to skip
    // it (or silently with "silentProjectLoad").
    bool shouldSkip (const juce::String& step);
    // The load completed: the file goes.
    void finish();

    static constexpr const char* fileName = "ProjectLoad.xml";

    // Told each step as it is recorded, so that the user sees how far a long
    // load has come.
    std::function<void (const juce::String& step)> onStep;

private:
    // It names one step; anything much larger is not this program's file.
    static constexpr juce::int64 maxFileBytes = 64 * 1024;

    bool recording = false;
    juce::String lastCrashedAction;
    bool skipConfirmed = false;

    JUCE_DECLARE_NON_COPYABLE (ProjectLoadLogger)
};
