#pragma once

#include "ui/options/AudioDeviceSettingsPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class AudioCore;
class DataModule;

// The "Audio Device Settings" page: the device type box (when there is more
// than one type), the settings panel of the current type, rebuilt whenever the
// type changes, whether a restored device keeps its own sample rate, and the
// project's offline mode. Every change goes to the audio core at once.
// Message thread.
class AudioHardwareOptionsComp : public juce::Component,
                                 public juce::ComboBox::Listener,
                                 public juce::ChangeListener,
                                 public juce::Button::Listener
{
public:
    AudioHardwareOptionsComp (AudioCore* deviceManager, DataModule* dataModule);
    ~AudioHardwareOptionsComp() override;

    // The row height the page and its panel lay out with.
    int getItemHeight() const noexcept { return itemHeight; }

    juce::ComboBox* getDeviceTypeBox() const noexcept { return deviceTypeBox.get(); }
    juce::Label* getDeviceTypeLabel() const noexcept { return deviceTypeLabel.get(); }
    AudioDeviceSettingsPanel* getSettingsPanel() const noexcept { return settingsPanel.get(); }
    juce::TextButton& getOfflineButton() noexcept { return *offlineButton; }
    juce::ToggleButton& getKeepRateToggle() noexcept { return *keepRateToggle; }
    juce::Label& getOfflineLabel() noexcept { return *offlineLabel; }

    void comboBoxChanged (juce::ComboBox*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void resized() override;
    void paint (juce::Graphics&) override {} // the tab's colour shows

private:
    void updateAllControls();
    void updateOfflineControls();

    AudioCore* deviceManager;
    std::unique_ptr<juce::ComboBox> deviceTypeBox;
    std::unique_ptr<juce::Label> deviceTypeLabel;
    std::unique_ptr<AudioDeviceSettingsPanel> settingsPanel;
    std::unique_ptr<juce::TextButton> offlineButton;
    std::unique_ptr<juce::ToggleButton> keepRateToggle;
    std::unique_ptr<juce::Label> offlineLabel;
    juce::String settingsPanelType;
    int itemHeight = 24;
    DataModule* dataModule;
    AudioDeviceSettingsPanel::SetupDetails setupDetails;

    JUCE_DECLARE_NON_COPYABLE (AudioHardwareOptionsComp)
};
