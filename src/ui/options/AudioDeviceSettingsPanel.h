#pragma once

#include "ui/options/SimpleDeviceManagerInputLevelMeter.h"

#include <functional>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The settings of one audio device type on the "Audio Device Settings" page:
// output and input device, sample rate and buffer size, the test tone, the
// driver's control panel and reset where the device has one, and a block with
// the device's state, channel counts and latencies. Every choice is applied
// to the device manager at once; the boxes follow its change messages. It
// lays itself out inside its page, and its height follows from what it shows.
// Message thread.
class AudioDeviceSettingsPanel : public juce::Component,
                                 public juce::ChangeListener,
                                 public juce::ComboBox::Listener,
                                 public juce::Button::Listener
{
public:
    // The device manager and the channel limits the panel offers.
    struct SetupDetails
    {
        juce::AudioDeviceManager* manager = nullptr;
        int minNumInputChannels = 1, maxNumInputChannels = 256;
        int minNumOutputChannels = 1, maxNumOutputChannels = 256;
        bool useStereoPairs = false;
        // The name of the device that went away and is waited for, or
        // nothing while no device is lost.
        std::function<juce::String()> lostDeviceName;
        // Whether that device never ran: it was asked for and not there.
        std::function<bool()> lostDeviceMissing;
        // No device runs and none was chosen: the first one that appears is
        // opened.
        std::function<bool()> lookingForDevice;
    };

    AudioDeviceSettingsPanel (juce::AudioIODeviceType& type, const SetupDetails& setup);
    ~AudioDeviceSettingsPanel() override;

    // Reads the device manager's state into every control (also on each of
    // its change messages).
    void updateAllControls();

    // Places the controls for the present width and takes the height they
    // need; nothing outside a page.
    void layOutToFit();

    juce::AudioIODeviceType& getType() const noexcept { return type; }
    juce::ComboBox* getOutputDeviceBox() const noexcept { return outputDeviceBox.get(); }
    juce::ComboBox* getInputDeviceBox() const noexcept { return inputDeviceBox.get(); }
    juce::ComboBox* getSampleRateBox() const noexcept { return sampleRateBox.get(); }
    juce::ComboBox* getBufferSizeBox() const noexcept { return bufferSizeBox.get(); }
    juce::Label* getOutputDeviceLabel() const noexcept { return outputDeviceLabel.get(); }
    juce::Label* getInputDeviceLabel() const noexcept { return inputDeviceLabel.get(); }
    juce::TextButton* getTestButton() const noexcept { return testButton.get(); }
    juce::TextButton* getControlPanelButton() const noexcept { return controlPanelButton.get(); }
    juce::TextButton* getResetDeviceButton() const noexcept { return resetDeviceButton.get(); }
    SimpleDeviceManagerInputLevelMeter* getInputLevelMeter() const noexcept { return inputLevelMeter.get(); }
    juce::Label& getStatusValue() noexcept { return statusValue; }
    juce::Label& getIoValue() noexcept { return ioValue; }
    juce::Label& getLatencyValue() noexcept { return latencyValue; }
    juce::Label& getStatusCaption() noexcept { return statusCaption; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void resized() override;

private:
    void updateOutputsComboBox();
    void updateInputsComboBox();
    void selectCurrentDevices();
    void fillDeviceList (juce::ComboBox&, bool isInput);
    void refillSettingBox (std::unique_ptr<juce::ComboBox>&, std::unique_ptr<juce::Label>&, const juce::String& labelText,
                           const juce::Array<std::pair<juce::String, int>>& items, int selectedId);
    void updateSampleRateComboBox (juce::AudioIODevice&);
    void updateBufferSizeComboBox (juce::AudioIODevice&);
    void updateControlPanelButton();
    void updateResetButton();
    void updateStatus();
    void applySetup (juce::AudioDeviceManager::AudioDeviceSetup&);
    void showControlPanel();
    void resetDevice();
    int layOut();

    juce::AudioIODeviceType& type;
    const SetupDetails setup;

    std::unique_ptr<juce::ComboBox> outputDeviceBox, inputDeviceBox, sampleRateBox, bufferSizeBox;
    std::unique_ptr<juce::Label> outputDeviceLabel, inputDeviceLabel, sampleRateLabel, bufferSizeLabel;
    std::unique_ptr<juce::TextButton> testButton;
    std::unique_ptr<SimpleDeviceManagerInputLevelMeter> inputLevelMeter;
    std::unique_ptr<juce::TextButton> controlPanelButton, resetDeviceButton;
    juce::Label statusCaption, ioCaption, latencyCaption;
    juce::Label statusValue, ioValue, latencyValue;

    JUCE_DECLARE_NON_COPYABLE (AudioDeviceSettingsPanel)
};
