#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The meter beside the input device box. It reads no level (the inputs are
// metered where they enter the graph): its level stays 0 and it draws every
// segment off. Message thread.
class SimpleDeviceManagerInputLevelMeter : public juce::Component,
                                           private juce::Timer
{
public:
    explicit SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager&);
    ~SimpleDeviceManagerInputLevelMeter() override;

    float getLevel() const noexcept { return level; }

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    juce::AudioDeviceManager& manager;
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (SimpleDeviceManagerInputLevelMeter)
};
