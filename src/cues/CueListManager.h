#pragma once

#include <juce_events/juce_events.h>

class DataModule;

// Owns the cue lists and runs the cue engine. For now it holds only what the
// project needs of it: it is created and owned by the data module, the
// project listens to it for changes, and a project close stops and restarts
// its processing. Message thread.
class CueListManager : public juce::ChangeBroadcaster
{
public:
    explicit CueListManager (DataModule*);
    ~CueListManager() override;

    void startProcessing();
    void stopProcessing();
    bool isProcessing() const noexcept { return processing; }

private:
    DataModule* const dataModule;
    bool processing = false;

    JUCE_DECLARE_NON_COPYABLE (CueListManager)
};
