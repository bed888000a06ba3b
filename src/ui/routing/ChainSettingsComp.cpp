/*
 * Builds the chain settings form from a record and copies the controls back into that same record.
 * The constructor loads the values without notifications and stacks the controls with addRow; OK
 * runs writeValues and then closes with 1, while Cancel only closes with 0. The record is held by
 * reference, so it must outlive the component. Combo box ids are shifted against the stored
 * values, because JUCE keeps id 0 for "nothing selected"; loading and writing must use the same
 * shift.
 */
#include "ui/routing/ChainSettingsComp.h"

#include "engine/AudioCore.h"
#include "engine/AudioHardwareProcessor.h"
#include "project/DataModule.h"

namespace
{
constexpr int rowHeight = 26;
// Space kept free to the left of each control, where its attached label places itself.
constexpr int labelWidth = 150;
constexpr int noChannelId = 1; // combo ids of the first-channel boxes: channel c is c + 2

int channelCountOf (const juce::Array<juce::AudioChannelSet>& buses)
{
    // Only the first bus counts. No bus reads as 1, and a six-channel bus is limited to 2, so the
    // result is always a valid id of the Mono/Stereo boxes.
    return buses.isEmpty() ? 1 : juce::jlimit (1, 2, buses.getReference (0).size());
}

void setMainBus (juce::Array<juce::AudioChannelSet>& buses, int numChannels)
{
    const auto set = juce::AudioChannelSet::canonicalChannelSet (numChannels);

    // Replaces the first bus only; further buses in the record stay as they are.
    if (buses.isEmpty())
        buses.add (set);
    else
        buses.getReference (0) = set;
}

void fillChannelBox (juce::ComboBox& box, int numChannels, std::function<juce::String (int)> nameOf, int selected)
{
    box.addItem ("None", noChannelId);

    // Ids follow the channel, not the position: channel 0 is shown as "1" with id 2, channel 3 as
    // "4" with id 5. Without a name function the bare number is shown.
    for (int c = 0; c < numChannels; ++c)
        box.addItem (juce::String (c + 1) + (nameOf != nullptr ? " " + nameOf (c) : juce::String()), c + 2);

    // A channel beyond what the device has now is still offered, so the
    // record comes back as it went in.
    if (selected >= numChannels)
        box.addItem (juce::String (selected + 1), selected + 2);

    // Any negative channel means "None".
    box.setSelectedId (selected < 0 ? noChannelId : selected + 2, juce::dontSendNotification);
}
} // namespace

ChainSettingsComp::ChainSettingsComp (ChainSettingsValues& v, DataModule* data, bool isAddMode)
    : values (v), addMode (isAddMode)
{
    nameEditor.setText (values.name, false);
    addRow ("Name", nameEditor);

    // The id is the channel count itself, so writeValues can pass it to setMainBus unchanged.
    for (auto* box : { &inputChannels, &outputChannels })
    {
        box->addItem ("Mono", 1);
        box->addItem ("Stereo", 2);
    }

    inputChannels.setSelectedId (channelCountOf (values.inputBuses), juce::dontSendNotification);
    outputChannels.setSelectedId (channelCountOf (values.outputBuses), juce::dontSendNotification);
    addRow ("Input channels", inputChannels);
    addRow ("Output channels", outputChannels);

    muteAffectsInput.setToggleState (values.muteAffectsInput, juce::dontSendNotification);
    addRow ({}, muteAffectsInput);

    // Ids start at 1, so mode 0 is id 1. A stored mode outside 0 to 2 is limited first: 5 would
    // show as "Manual", id 3.
    delayMode.addItemList ({ "Off", "Automatic", "Manual" }, 1);
    delayMode.setSelectedId (juce::jlimit (0, 2, values.delayMode) + 1, juce::dontSendNotification);
    addRow ("Delay compensation", delayMode);

    adcGroup.setRange (0.0, 15.0, 1.0);
    adcGroup.setValue (values.adcGroup, juce::dontSendNotification);
    addRow ("Compensation group", adcGroup);

    manualDelay.setRange (0.0, 1000.0, 0.1);
    manualDelay.setTextValueSuffix (" ms");
    manualDelay.setValue (values.manualDelayMs, juce::dontSendNotification);
    addRow ("Manual delay", manualDelay);

    // Outside add mode these controls get no row, and writeValues leaves their fields of the
    // record alone.
    if (addMode)
    {
        // Without a data module or audio core both counts stay 0, and the boxes offer "None" plus
        // the channel already in the record, if there is one.
        int numInputs = 0, numOutputs = 0;
        std::function<juce::String (int)> inputName, outputName;

        if (data != nullptr && data->getAudioCore() != nullptr)
        {
            auto* router = data->getAudioCore()->getRouter();
            // Seen from the chains the directions swap: what the device records comes out of the
            // hardware input processor, and what it plays goes into the hardware output processor.
            numInputs = router->getHardwareInputProcessor()->getTotalNumOutputChannels();
            numOutputs = router->getHardwareOutputProcessor()->getTotalNumInputChannels();
            // The plain router pointer is used only while fillChannelBox runs in this constructor;
            // the boxes keep just the resulting texts.
            inputName = [router] (int c) { return router->getHardwareInputChannelName (c); };
            outputName = [router] (int c) { return router->getHardwareOutputChannelName (c); };
        }

        numberOfChains.setRange (1.0, 64.0, 1.0);
        numberOfChains.setValue (juce::jmax (1, values.numberOfChains), juce::dontSendNotification);
        addRow ("Number of chains", numberOfChains);

        fillChannelBox (firstInput, numInputs, inputName, values.firstInputChannel);
        fillChannelBox (firstOutput, numOutputs, outputName, values.firstOutputChannel);
        addRow ("First input channel", firstInput);
        addRow ("First output channel", firstOutput);
    }

    okButton.onClick = [this]
    {
        // The record is written before the modal state ends, so it is complete when the waiting
        // caller goes on.
        writeValues();
        close (1);
    };
    cancelButton.onClick = [this] { close (0); };
    okButton.addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);

    // One extra row for the buttons, and 30 px for the two 8 px margins and a 14 px gap. Seven
    // rows give a height of 238, the ten rows of add mode 316.
    setSize (420, (rows.size() + 1) * rowHeight + 30);
}

ChainSettingsComp::~ChainSettingsComp() = default;

void ChainSettingsComp::addRow (const juce::String& labelText, juce::Component& editor)
{
    // The label follows its control, so resized has to place only the controls. The array owns the
    // labels, while rows merely points to member controls, in the order of the calls.
    auto* label = labels.add (new juce::Label ({}, labelText));
    label->attachToComponent (&editor, true);
    addAndMakeVisible (editor);
    rows.add (&editor);
}

void ChainSettingsComp::writeValues()
{
    values.name = nameEditor.getText();
    setMainBus (values.inputBuses, inputChannels.getSelectedId());
    setMainBus (values.outputBuses, outputChannels.getSelectedId());
    values.muteAffectsInput = muteAffectsInput.getToggleState();
    values.delayMode = delayMode.getSelectedId() - 1;
    values.adcGroup = (int) adcGroup.getValue();
    values.manualDelayMs = (float) manualDelay.getValue();

    if (addMode)
    {
        // New chains hang between the hardware input and output.
        values.inputNodeId = (int) AudioEngine::hardwareInputNodeId;
        values.outputNodeId = (int) AudioEngine::hardwareOutputNodeId;
        values.numberOfChains = (int) numberOfChains.getValue();
        // Undoes the shift of fillChannelBox: id 5 becomes channel 3, and "None" with id 1 becomes
        // -1.
        values.firstInputChannel = firstInput.getSelectedId() - 2;
        values.firstOutputChannel = firstOutput.getSelectedId() - 2;
    }
}

void ChainSettingsComp::resized()
{
    auto area = getLocalBounds().reduced (8);

    for (auto* row : rows)
        row->setBounds (area.removeFromTop (rowHeight).withTrimmedLeft (labelWidth).reduced (0, 2));

    auto buttons = area.removeFromBottom (rowHeight);
    cancelButton.setBounds (buttons.removeFromRight (80));
    buttons.removeFromRight (8);
    okButton.setBounds (buttons.removeFromRight (80));
}

void ChainSettingsComp::close (int result)
{
    // In a dialog window it is the window that is modal, not its content; the component ends its
    // own modal state only when shown without one.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
    else
        exitModalState (result);
}

int ChainSettingsComp::showModal (ChainSettingsValues& record, DataModule* data, bool isAddMode)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::DialogWindow::LaunchOptions options;
    // The window owns the content and deletes it, so the record must live only until this call
    // returns.
    options.content.setOwned (new ChainSettingsComp (record, data, isAddMode));
    options.dialogTitle = "Chain Settings";
    options.dialogBackgroundColour = juce::Colours::darkgrey;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.escapeKeyTriggersCloseButton = true;
    return options.runModal();
#else
    // Without modal loops nothing is shown, and the result is the same as for Cancel.
    juce::ignoreUnused (record, data, isAddMode);
    return 0;
#endif
}
