#pragma once

#include "ui/options/program/SettingToggles.h"

// "Messages" of the program options: the questions the program asks and the
// tooltips. The tooltip switch takes effect when the window closes. Message
// thread.
class MessagesOptions : public juce::Component,
                        public juce::Button::Listener
{
public:
    MessagesOptions();
    ~MessagesOptions() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button*) override;

private:
    juce::Label title;
    juce::ToggleButton confirmPlugSnapUpdate, confirmPluginReplacement, promtSaveCheck, showToolTips;
    SettingToggles toggles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessagesOptions)
};
