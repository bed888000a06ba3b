#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CueList;
class DataModule;

// The settings of one cue list, shown in a call-out from its status bar: its
// name and number, the MIDI input device that triggers its cues, whether MIDI
// triggers act only while it is armed, and the two MIDI Show Control settings
// that every list shares. Every edit applies at once. Message thread; the
// MIDI input and cue timer threads read what is written here without a lock.
class CueListPropertiesWindow : public juce::Component,
                                public juce::TextEditor::Listener,
                                public juce::Slider::Listener,
                                public juce::Button::Listener
{
public:
    CueListPropertiesWindow (CueList*, DataModule*);
    ~CueListPropertiesWindow() override;

    // The name of the list's device, "No Device Selected" or "Device Not
    // Found".
    void updateDeviceLabel();

    // The device menu's choice, as when picked from the menu shown at the
    // device label: 0 changes nothing, -1 disconnects.
    void applyDeviceChoice (int result);
    // "Not Connected" (-1), then every enabled input device by its label.
    juce::PopupMenu createDeviceMenu() const;

    void textEditorTextChanged (juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void mouseDown (const juce::MouseEvent&) override;

    // Escape closes the call-out, from a field as well; every other key the
    // fields leave goes to the application's commands, so GO and Stop All
    // keep working while the settings are open.
    bool keyPressed (const juce::KeyPress&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Opens the settings of a list in a desktop call-out that owns them,
    // pointing at the given screen area. The call-out, not a field, has the
    // keyboard: a field takes it when the user clicks into it.
    static juce::CallOutBox& launch (CueList&, DataModule*, juce::Rectangle<int> screenArea);

private:
    juce::WeakReference<CueList> cueList;
    DataModule* dataModule;

    std::unique_ptr<juce::TextEditor> nameEditor;
    std::unique_ptr<juce::Label> nameLabel;
    std::unique_ptr<juce::Label> midiDeviceLabel;
    std::unique_ptr<juce::Label> lblDeviceName;
    std::unique_ptr<juce::Label> labelDeviceDescription;
    std::unique_ptr<juce::Slider> sliderMSCid;
    std::unique_ptr<juce::Label> MSCidLabel;
    std::unique_ptr<juce::ToggleButton> mscEnableButton;
    std::unique_ptr<juce::Label> mscSettingsLabel;
    std::unique_ptr<juce::Label> lblListNumber;
    std::unique_ptr<juce::ToggleButton> toggleMidiArm;
    std::unique_ptr<juce::TextEditor> numberEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListPropertiesWindow)
};
