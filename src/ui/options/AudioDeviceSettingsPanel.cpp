/*
 * Lets the user pick a device of one device type with its sample rate and buffer size, and reports
 * how the open device is doing. A change message from the device manager runs updateAllControls,
 * which refills the boxes, renews the buttons, lays the panel out and rewrites the status. The
 * other way, a choice goes through comboBoxChanged into a copy of the manager's setup, which
 * applySetup hands back. Boxes are filled silently so that the two directions do not set each
 * other off. Many controls exist only while the type or device calls for them, and a null pointer
 * means no row in the layout.
 */
#include "ui/options/AudioDeviceSettingsPanel.h"
#include "project/ProjectDialogs.h"
#include "ui/options/AudioHardwareOptionsComp.h"

namespace
{
    const juce::Colour activeColour { 0xff99eb3f };
    const juce::Colour inactiveColour { 0xfff300ff };
    // A lost device is told in a pink that reads on the dark page.
    const juce::Colour lostColour { 0xffff8fc7 };
    constexpr double fallbackRate = 48000.0; // for a device that reports none
    // The id of the "none" item. Zero means no selection to a combo box and devices count from 1,
    // so a negative id keeps "none" apart from both.
    constexpr int noDeviceId = -1;

    // A duplex wrapper that only ever opens worse than the driver beneath it.
    const char* const hiddenDeviceName = "ASIO DirectX Full Duplex Driver";

    void styleStatusLabel (juce::Label& label, const juce::String& id, const juce::String& text, float fontHeight,
                           juce::Justification justification)
    {
        label.setComponentID (id);
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (fontHeight, juce::Font::plain));
        label.setJustificationType (justification);
        label.setEditable (false, false, false);
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
        label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    }

    // A device object may still be held after it has stopped, so its existence proves little.
    // selectCurrentDevices and applySetup use this test to tell a working device from one that is
    // merely still there.
    bool deviceRuns (juce::AudioIODevice* device)
    {
        return device != nullptr && device->isOpen() && device->isPlaying();
    }

    double rateOf (juce::AudioIODevice& device)
    {
        const auto rate = device.getCurrentSampleRate();
        // The rate is a divisor in the millisecond figures, so it must not be zero. If none is
        // reported, 512 samples are shown as 10.7 ms, reckoned at 48000.
        return rate > 0.0 ? rate : fallbackRate;
    }

    // An attached label follows the parent, visibility and position of its box. That is why the
    // callers neither add it as a child nor place it in layOut.
    std::unique_ptr<juce::Label> makeBoxLabel (const juce::String& text, juce::Component& box)
    {
        auto label = std::make_unique<juce::Label> (juce::String(), text);
        label->setJustificationType (juce::Justification::centredRight);
        label->attachToComponent (&box, true);
        return label;
    }

    // While the driver's own window is up, the program takes no input.
    struct ModalBlocker : public juce::Component
    {
        // The modal state lasts as long as the object, since a component's destruction ends it.
        // Passing false leaves the keyboard focus where it is.
        ModalBlocker()
        {
            setOpaque (true);
            addToDesktop (0);
            enterModalState (false);
        }
    };
}

AudioDeviceSettingsPanel::AudioDeviceSettingsPanel (juce::AudioIODeviceType& t, const SetupDetails& s)
    : type (t), setup (s)
{
    // A device type has to be scanned before it is asked for its device names, which
    // fillDeviceList does later.
    type.scanForDevices();

    const auto left = juce::Justification::centredRight;
    styleStatusLabel (statusCaption, "AudioStatusLabel", TRANS ("Status:"), 15.0f, left);
    styleStatusLabel (ioCaption, "AudioIOLabel", TRANS ("I/O:"), 15.0f, left);
    styleStatusLabel (latencyCaption, "AudioLatencyLabel", TRANS ("Reported Latency:"), 15.0f, left);
    styleStatusLabel (statusValue, "labelStatusValue", {}, 18.0f, juce::Justification::centredLeft);
    styleStatusLabel (ioValue, "new label", {}, 15.0f, juce::Justification::topLeft);
    styleStatusLabel (latencyValue, "new label", {}, 15.0f, juce::Justification::topLeft);

    for (auto* label : { &statusCaption, &ioCaption, &latencyCaption, &statusValue, &ioValue, &latencyValue })
        addAndMakeVisible (label);

    // At this point just the status labels exist. Boxes and buttons are created by
    // updateAllControls and the methods it calls.
    setup.manager->addChangeListener (this);
}

AudioDeviceSettingsPanel::~AudioDeviceSettingsPanel()
{
    setup.manager->removeChangeListener (this);
}

void AudioDeviceSettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
}

// The order counts: the controls are created or dropped first, then the layout gives rows to those
// that exist, and the status text comes last.
void AudioDeviceSettingsPanel::updateAllControls()
{
    updateOutputsComboBox();
    updateInputsComboBox();
    updateControlPanelButton();
    updateResetButton();

    if (auto* device = setup.manager->getCurrentAudioDevice())
    {
        updateSampleRateComboBox (*device);
        updateBufferSizeComboBox (*device);
    }
    else
    {
        // Rates and buffer sizes are properties of a device, so without one their boxes go away,
        // labels first because they are attached to the boxes.
        sampleRateLabel.reset();
        bufferSizeLabel.reset();
        sampleRateBox.reset();
        bufferSizeBox.reset();

        // selectCurrentDevices has left these boxes without a selection. With no device at all
        // they show "none" instead, while a device that is held but stopped leaves them blank.
        for (auto* box : { outputDeviceBox.get(), inputDeviceBox.get() })
            if (box != nullptr)
                box->setSelectedId (noDeviceId, juce::dontSendNotification);
    }

    sendLookAndFeelChange();
    layOutToFit();
    updateStatus();
}

// An item's id has to be the device's index in the type plus one, because selectCurrentDevices
// selects by index. With the hidden name second of three, the box holds ids 1 and 3.
void AudioDeviceSettingsPanel::fillDeviceList (juce::ComboBox& box, bool isInput)
{
    box.clear (juce::dontSendNotification);
    const auto names = type.getDeviceNames (isInput);

    // Ids follow the positions in the type's whole list, hidden names or not.
    for (int i = 0; i < names.size(); ++i)
        if (names[i] != hiddenDeviceName)
            box.addItem (names[i], i + 1);

    box.addItem ("<< " + TRANS ("none") + " >>", noDeviceId);
    // A starting point that selectCurrentDevices replaces with the running device or with no
    // selection.
    box.setSelectedId (noDeviceId, juce::dontSendNotification);
}

void AudioDeviceSettingsPanel::updateOutputsComboBox()
{
    // A type that does not separate inputs from outputs has this one box for both directions, so
    // it is needed even when no outputs are wanted.
    if (setup.maxNumOutputChannels > 0 || ! type.hasSeparateInputsAndOutputs())
    {
        // Created once and afterwards just refilled, so the box keeps its listener and its place
        // in the panel.
        if (outputDeviceBox == nullptr)
        {
            outputDeviceBox = std::make_unique<juce::ComboBox>();
            outputDeviceBox->addListener (this);
            addAndMakeVisible (*outputDeviceBox);
            outputDeviceLabel = makeBoxLabel (type.hasSeparateInputsAndOutputs() ? TRANS ("Output:") : TRANS ("Device:"),
                                              *outputDeviceBox);

            if (setup.maxNumOutputChannels > 0)
            {
                testButton = std::make_unique<juce::TextButton> (TRANS ("Play Test Tone"), TRANS ("Plays a test tone on all outputs"));
                addAndMakeVisible (*testButton);
                testButton->addListener (this);
            }
        }

        fillDeviceList (*outputDeviceBox, false);
    }

    selectCurrentDevices();
}

void AudioDeviceSettingsPanel::updateInputsComboBox()
{
    if (setup.maxNumInputChannels > 0 && type.hasSeparateInputsAndOutputs())
    {
        if (inputDeviceBox == nullptr)
        {
            inputDeviceBox = std::make_unique<juce::ComboBox>();
            inputDeviceBox->addListener (this);
            addAndMakeVisible (*inputDeviceBox);
            inputDeviceLabel = makeBoxLabel (TRANS ("Input:"), *inputDeviceBox);
            // Created together with the input box, which is why layOut uses the meter after
            // checking the box alone.
            inputLevelMeter = std::make_unique<SimpleDeviceManagerInputLevelMeter> (*setup.manager);
            addAndMakeVisible (*inputLevelMeter);
        }

        fillDeviceList (*inputDeviceBox, true);
    }

    selectCurrentDevices();
}

void AudioDeviceSettingsPanel::selectCurrentDevices()
{
    // A device that failed to open leaves its box without a selection until
    // the next refresh; one that went away is not selected either, so that
    // choosing it again is a choice the box reports.
    auto* device = setup.manager->getCurrentAudioDevice();

    // From here on null stands for "not running", which has no index in the type's list.
    if (! deviceRuns (device))
        device = nullptr;

    if (outputDeviceBox != nullptr)
    {
        // Index 2 selects id 3, and an index of -1 gives id 0, which clears the selection. The
        // test tone needs a device found in this list, so its button is disabled in the second
        // case.
        const auto index = type.getIndexOfDevice (device, false);
        outputDeviceBox->setSelectedId (index + 1, juce::dontSendNotification);

        if (testButton != nullptr)
            testButton->setEnabled (index >= 0);
    }

    if (inputDeviceBox != nullptr)
        inputDeviceBox->setSelectedId (type.getIndexOfDevice (device, true) + 1, juce::dontSendNotification);
}

void AudioDeviceSettingsPanel::refillSettingBox (std::unique_ptr<juce::ComboBox>& box, std::unique_ptr<juce::Label>& label,
                                                 const juce::String& labelText, const juce::Array<std::pair<juce::String, int>>& items,
                                                 int selectedId)
{
    if (box == nullptr)
    {
        box = std::make_unique<juce::ComboBox>();
        addAndMakeVisible (*box);
        label = makeBoxLabel (labelText, *box);
    }

    // Filled and selected silently: only the user's choice is applied.
    box->removeListener (this);
    box->clear (juce::dontSendNotification);

    // The id is the value itself, in Hz or in samples, so comboBoxChanged can read the choice
    // straight from it. A combo box does not accept 0 as an item's id.
    for (const auto& [text, id] : items)
        if (id != 0)
            box->addItem (text, id);

    box->setSelectedId (selectedId, juce::dontSendNotification);
    // A new box had no listener and an old one lost it above, so either way the panel is
    // registered once.
    box->addListener (this);
}

void AudioDeviceSettingsPanel::updateSampleRateComboBox (juce::AudioIODevice& device)
{
    juce::Array<std::pair<juce::String, int>> items;

    for (auto rate : device.getAvailableSampleRates())
        items.add ({ juce::String (juce::roundToInt (rate)) + " Hz", juce::roundToInt (rate) });

    // The current rate is rounded in the same way as the items, otherwise a fractional rate would
    // match none of their ids.
    refillSettingBox (sampleRateBox, sampleRateLabel, TRANS ("Sample rate:"), items, juce::roundToInt (device.getCurrentSampleRate()));
}

void AudioDeviceSettingsPanel::updateBufferSizeComboBox (juce::AudioIODevice& device)
{
    juce::Array<std::pair<juce::String, int>> items;
    const auto rate = rateOf (device);

    // The time is the length of one buffer at the device's present rate: 480 samples at 48000 Hz
    // read "480 samples (10.0 ms)".
    for (auto size : device.getAvailableBufferSizes())
        items.add ({ juce::String (size) + " samples (" + juce::String (size * 1000.0 / rate, 1) + " ms)", size });

    refillSettingBox (bufferSizeBox, bufferSizeLabel, TRANS ("Audio buffer size:"), items, device.getCurrentBufferSizeSamples());
}

void AudioDeviceSettingsPanel::updateControlPanelButton()
{
    // Dropped first, so that no device, or one without a control panel, leaves no button behind. A
    // refresh therefore replaces the button, and a pointer to it must not be kept across one.
    controlPanelButton.reset();
    auto* device = setup.manager->getCurrentAudioDevice();

    if (device != nullptr && device->hasControlPanel())
    {
        controlPanelButton = std::make_unique<juce::TextButton> (TRANS ("Control panel"), TRANS ("Opens the device's own control panel"));
        addAndMakeVisible (*controlPanelButton);
        controlPanelButton->addListener (this);
    }

    layOutToFit();
}

void AudioDeviceSettingsPanel::updateResetButton()
{
    auto* device = setup.manager->getCurrentAudioDevice();

    // The button comes and goes with the device's control panel, as its use follows from changes
    // made there. Unlike the control panel button it is kept, not rebuilt, while the device has
    // one.
    if (device == nullptr || ! device->hasControlPanel())
    {
        resetDeviceButton.reset();
        return;
    }

    if (resetDeviceButton != nullptr)
        return;

    resetDeviceButton = std::make_unique<juce::TextButton> (
        TRANS ("Reset device"),
        TRANS ("Resets the audio interface - sometimes needed after changing a device's properties in its custom control panel"));
    addAndMakeVisible (*resetDeviceButton);
    resetDeviceButton->addListener (this);
    layOutToFit();
}

// The first case that fits wins: a lost or missing device, then no device, then a device that
// plays or has stopped. The lost device must be asked about first, because the manager may still
// hold it and it would otherwise be shown as merely stopped.
void AudioDeviceSettingsPanel::updateStatus()
{
    auto* device = setup.manager->getCurrentAudioDevice();

    // The callbacks in the setup are optional; one that is not set counts as "nothing lost", and
    // so does an empty name.
    if (const auto lost = setup.lostDeviceName != nullptr ? setup.lostDeviceName() : juce::String(); lost.isNotEmpty())
    {
        const auto missing = setup.lostDeviceMissing != nullptr && setup.lostDeviceMissing();
        statusValue.setText (missing ? TRANS ("Audio device missing") : TRANS ("Audio device lost"), juce::dontSendNotification);
        statusValue.setColour (juce::Label::textColourId, lostColour);
        ioValue.setText (lost + (missing ? TRANS (" is not there.\nIt is opened as soon as it appears.")
                                         : TRANS (" went away.\nIt is opened again as soon as it returns.")),
                         juce::dontSendNotification);
        latencyValue.setText ({}, juce::dontSendNotification);
        return;
    }

    if (device == nullptr)
    {
        const auto looking = setup.lookingForDevice != nullptr && setup.lookingForDevice();
        statusValue.setText (TRANS ("No Audio Device"), juce::dontSendNotification);
        statusValue.setColour (juce::Label::textColourId, inactiveColour);
        ioValue.setText (looking ? TRANS ("None was chosen and none is there.\nThe first one that appears is opened.") : juce::String(),
                         juce::dontSendNotification);
        latencyValue.setText ({}, juce::dontSendNotification);
        return;
    }

    const auto playing = device->isPlaying();
    statusValue.setText (playing ? TRANS ("Audio Device is active") : TRANS ("Stopped"), juce::dontSendNotification);
    statusValue.setColour (juce::Label::textColourId, playing ? activeColour : inactiveColour);

    // Available channels are counted by their names and activated ones by the bits set in the
    // mask: 8 input names with bits 0 and 1 set read "8 inputs available, 2 activated".
    ioValue.setText (juce::String (device->getInputChannelNames().size()) + " inputs available, "
                         + juce::String (device->getActiveInputChannels().countNumberOfSetBits()) + " activated\n"
                         + juce::String (device->getOutputChannelNames().size()) + " outputs available, "
                         + juce::String (device->getActiveOutputChannels().countNumberOfSetBits()) + " activated",
                     juce::dontSendNotification);

    const auto rate = rateOf (*device);
    // Latency is reported in samples; 240 of them at 48000 Hz read 5.00.
    const auto ms = [rate] (int samples) { return juce::String (samples * 1000.0 / rate, 2); };
    latencyValue.setText ("Inputs > Kestrum: " + ms (device->getInputLatencyInSamples()) + " ms\nKestrum > Outputs: "
                              + ms (device->getOutputLatencyInSamples()) + " ms",
                          juce::dontSendNotification);
}

void AudioDeviceSettingsPanel::comboBoxChanged (juce::ComboBox* box)
{
    if (box == nullptr)
        return;

    // This is a copy: fields not touched below keep the values in use, and nothing changes before
    // applySetup.
    auto config = setup.manager->getAudioDeviceSetup();

    if (box == outputDeviceBox.get() || box == inputDeviceBox.get())
    {
        // Both boxes are read whichever of them changed, so the setup names the pair on the
        // screen. "None" becomes an empty name, which the manager takes as no device for that
        // direction.
        if (outputDeviceBox != nullptr)
            config.outputDeviceName = outputDeviceBox->getSelectedId() < 0 ? juce::String() : outputDeviceBox->getText();

        if (inputDeviceBox != nullptr)
            config.inputDeviceName = inputDeviceBox->getSelectedId() < 0 ? juce::String() : inputDeviceBox->getText();

        // A device that plays to nothing serves no show: without an output
        // the device closes, inputs and all.
        if (! type.hasSeparateInputsAndOutputs() || (box == outputDeviceBox.get() && config.outputDeviceName.isEmpty()))
            config.inputDeviceName = config.outputDeviceName;

        // With its flag set, the manager ignores the channel mask carried over from the former
        // device and uses its default channels. The direction whose box was not touched keeps its
        // flag as it was.
        if (box == inputDeviceBox.get())
            config.useDefaultInputChannels = true;
        else
            config.useDefaultOutputChannels = true;

        applySetup (config);
        // Selects by what the manager holds after the attempt, so a device that failed to open
        // does not stay in the box as if it were running.
        selectCurrentDevices();
        updateControlPanelButton();
        layOutToFit();
    }
    else if (box == sampleRateBox.get())
    {
        // The rate in use is not applied again: that would reopen the device.
        const auto id = sampleRateBox->getSelectedId();

        if (id > 0 && (double) id != config.sampleRate)
        {
            config.sampleRate = id;
            applySetup (config);
        }
    }
    else if (box == bufferSizeBox.get())
    {
        // The id is the size in samples, and 0 means that nothing is selected.
        if (const auto id = bufferSizeBox->getSelectedId(); id > 0)
        {
            config.bufferSize = id;
            applySetup (config);
        }
    }
}

void AudioDeviceSettingsPanel::applySetup (juce::AudioDeviceManager::AudioDeviceSetup& config)
{
    // A device gone under the program stays in the manager, stopped, with the
    // setup it had: the manager takes that same setup as nothing to do. Closed
    // first, the choice opens the device anew.
    if (auto* device = setup.manager->getCurrentAudioDevice(); device != nullptr && ! deviceRuns (device))
        setup.manager->closeAudioDevice();

    // True marks this as the user's own choice, which the manager then remembers as the preferred
    // setup. An empty result means success.
    const auto error = setup.manager->setAudioDeviceSetup (config, true);

    if (error.isNotEmpty())
        ProjectDialogs::notify (TRANS ("Error when trying to open audio device!"), error);
}

void AudioDeviceSettingsPanel::buttonClicked (juce::Button* button)
{
    if (button == controlPanelButton.get())
        showControlPanel();
    else if (button == testButton.get() && testButton != nullptr)
        setup.manager->playTestSound();
    else if (button == resetDeviceButton.get() && resetDeviceButton != nullptr)
        resetDevice();
}

void AudioDeviceSettingsPanel::showControlPanel()
{
    auto* device = setup.manager->getCurrentAudioDevice();

    if (device == nullptr)
        return;

    bool changed = false;
    {
        // The inner scope ends the modal state before the device is reset, so the program takes
        // input again by then.
        ModalBlocker blocker;
        changed = device->showControlPanel();
    }

    // The driver may have changed the device under the program.
    if (changed)
    {
        resetDevice();

        // The driver's window was in front, so the program's window is raised again and given the
        // focus.
        if (auto* top = getTopLevelComponent())
            top->toFront (true);
    }
}

void AudioDeviceSettingsPanel::resetDevice()
{
    // The order is needed: restartLastAudioDevice does nothing while the manager still holds a
    // device. Once closed, the device is opened again with the last setup.
    setup.manager->closeAudioDevice();
    setup.manager->restartLastAudioDevice();
}

void AudioDeviceSettingsPanel::resized()
{
    layOutToFit();
}

void AudioDeviceSettingsPanel::layOutToFit()
{
    // Row heights come from the enclosing AudioHardwareOptionsComp. Outside one nothing is placed,
    // and layOut relies on this check, as it uses that parent without testing it.
    if (findParentComponentOfClass<AudioHardwareOptionsComp>() == nullptr)
        return;

    // A new size calls resized(), which leads back here. The height follows from the width and the
    // existing controls, not from the present height, so the second pass asks for the size already
    // set and the recursion ends.
    setSize (getWidth(), layOut());
}

// Places the controls from top to bottom and returns the height they need. With an item height of
// 24 and a width of 600 the gap is 6, rows start at x 210 and are 360 wide, and each one moves y
// on by 30.
int AudioDeviceSettingsPanel::layOut()
{
    const auto h = findParentComponentOfClass<AudioHardwareOptionsComp>()->getItemHeight();
    const auto w = getWidth();
    const auto gap = h / 4;
    juce::Rectangle<int> row (juce::roundToInt (0.35 * w), 0, juce::roundToInt (0.6 * w), h);
    auto y = 0;

    // Hands out the row at the present y and moves y past it. Calling it inside a control's null
    // check is what keeps a missing control from leaving an empty row.
    auto nextRow = [&] { auto r = row.withY (y); y += h + gap; return r; };

    if (outputDeviceBox != nullptr)
    {
        auto r = nextRow();

        if (testButton != nullptr)
        {
            // The button is sized to its text first, because the box gets what is left of the row
            // and the meter below copies the width.
            testButton->changeWidthToFitText (h);
            testButton->setBounds (r.removeFromRight (testButton->getWidth()));
            r.removeFromRight (gap);
        }

        outputDeviceBox->setBounds (r);
    }

    if (inputDeviceBox != nullptr)
    {
        auto r = nextRow();
        // As wide as the test button, so both device boxes end at the same x. Without that button
        // the meter takes a sixth of the row, 60 of 360.
        const auto meterWidth = testButton != nullptr ? testButton->getWidth() : r.getWidth() / 6;
        inputLevelMeter->setBounds (r.removeFromRight (meterWidth));
        r.removeFromRight (gap);
        inputDeviceBox->setBounds (r);
    }

    y += 2 * gap;

    if (sampleRateBox != nullptr)
        sampleRateBox->setBounds (nextRow());

    if (bufferSizeBox != nullptr)
        bufferSizeBox->setBounds (nextRow());

    y += gap;

    // Both buttons share one row filled from the left, so the reset button starts the row if it is
    // there alone.
    if (controlPanelButton != nullptr || resetDeviceButton != nullptr)
    {
        auto r = nextRow();

        if (controlPanelButton != nullptr)
        {
            controlPanelButton->changeWidthToFitText (h);
            controlPanelButton->setBounds (r.removeFromLeft (controlPanelButton->getWidth()));
            r.removeFromLeft (gap);
        }

        if (resetDeviceButton != nullptr)
        {
            resetDeviceButton->changeWidthToFitText (h);
            resetDeviceButton->setBounds (r.removeFromLeft (resetDeviceButton->getWidth()));
        }
    }

    // The status block has fixed sizes and ignores the item height. At a width of 600, x0 is 52
    // (210 / 4 in whole numbers) and the values start at 52 + 158 = 210, in line with the boxes.
    const auto x0 = juce::roundToInt (0.35 * w) / 4;
    statusCaption.setBounds (x0, y, 150, 24);
    statusValue.setBounds (x0 + 158, y, 272, 24);
    ioCaption.setBounds (x0, y + 40, 150, 24);
    ioValue.setBounds (x0 + 158, y + 40, 272, 32);
    latencyCaption.setBounds (x0, y + 80, 150, 24);
    latencyValue.setBounds (x0 + 158, y + 80, 272, 32);
    // The lowest label ends at y + 112, which leaves 58 free beneath it.
    return y + 170;
}
