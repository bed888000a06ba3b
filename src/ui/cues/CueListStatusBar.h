#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CueListManager;
class CueListUi;
class DataModule;
class IconButton;

// The strip along the bottom of a cue list component with what a performer
// needs in a show: GO for the shown list ("Go Next"), the panic "Stop All"
// (the application's command), the switch between edit and show mode, the
// "Armed" switch and the list's settings. The shown list is the one of the
// cue tree it is given. Message thread.
class CueListStatusBar : public juce::Component,
                         public juce::ChangeListener,
                         public juce::Button::Listener
{
public:
    static inline const juce::Colour background { 0xff505050 };
    static inline const juce::Colour goColour { 0xff6cd048 };
    static inline const juce::Colour stopAllColour { 0xffeb3266 };
    static inline const juce::Colour showModeOffColour { 0xfffde5a9 };
    static inline const juce::Colour armedOffColour { 0xffda8c8c };
    static inline const juce::Colour onColour { 0xffff445a };

    CueListStatusBar (CueListUi* cueTree, CueListManager* manager, DataModule* dataModule);
    ~CueListStatusBar() override;

    // Follows the armed list and the shown list's mode.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TextButton& getGoButton() noexcept { return *goButton; }
    juce::TextButton& getStopAllButton() noexcept { return *stopAllButton; }
    juce::TextButton& getShowModeButton() noexcept { return *showModeButton; }
    juce::TextButton& getArmButton() noexcept { return *armButton; }
    IconButton& getSettingsButton() noexcept { return *settingsButton; }

private:
    CueListUi* cueTree;
    CueListManager* cueListManager;
    DataModule* dataModule;
    std::unique_ptr<juce::TextButton> goButton;
    std::unique_ptr<IconButton> settingsButton;
    std::unique_ptr<juce::TextButton> armButton, showModeButton, stopAllButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListStatusBar)
};
