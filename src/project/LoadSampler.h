#pragma once

#include <juce_events/juce_events.h>

class DataModule;

// Samples the audio device's processing load on the message thread and
// raises the data module's peak load with it, so that a remote status poll
// learns the highest load since the poll before. Started by the data module
// that opens the audio device.
//
// Message thread only.
class LoadSampler : private juce::Timer
{
public:
    static constexpr int periodMs = 500;

    explicit LoadSampler (DataModule& data);
    ~LoadSampler() override;

private:
    void timerCallback() override;

    DataModule& dataModule;

    JUCE_DECLARE_NON_COPYABLE (LoadSampler)
};
