/*
 * Shows the four switches of a processor state cue as toggle buttons under a combo that picks the
 * target processor. Choosing a processor runs through comboBoxChanged, which stores the target and
 * lets captureFromProcessor copy that processor's present switches into the cue. A click flips one
 * flag in the cue. In both directions the cue is the go-between: refresh reads the buttons' states
 * from it, and the handlers fetch it anew and do nothing without one.
 */
#include "ui/cues/pages/processors/StateChangeEditor.h"

#include "cues/processors/ProcessorStateCues.h"
#include "processors/KsProcessorBase.h"
#include "resources/Icons.h"
#include "ui/cues/pages/CuePageWidgets.h"
#include "ui/routing/chains/StateButtonTooltips.h"
#include "ui/toolkit/looks/UiColours.h"

StateChangeEditor::StateChangeEditor (Cue* editedCue, DataModule* data)
    : PluginCueEditorContentBase (editedCue, data),
      powerButton ("powerButton", StateButtonTooltips::power),
      bypassButton ("bypassButton", StateButtonTooltips::bypass),
      audioMuteButton ("audioMuteButton", StateButtonTooltips::audioMute),
      midiMuteButton ("midiMuteButton", StateButtonTooltips::midiMute)
{
    cuepages::setUpProcessorCombo (comboPlugin, this);
    cuepages::setUpLabel (processorLabel, "new label", "Processor:");
    addAndMakeVisible (comboPlugin);
    addAndMakeVisible (processorLabel);

    struct ButtonSetUp
    {
        IconButton& button;
        const char* normalIcon;
        const char* onIcon;
        juce::Colour onColour;
    };

    const ButtonSetUp buttons[] = {
        { powerButton, "power", nullptr, UiColours::toggleOn },
        { bypassButton, "bypass", nullptr, UiColours::attention },
        { audioMuteButton, "speaker", "mute", UiColours::attention },
        { midiMuteButton, "midi", "midi-mute", UiColours::attention },
    };

    // Buttons are 42 wide and step by 44, which leaves a gap of 2: left edges fall at 19, 63, 107
    // and 151.
    int x = 19;

    for (const auto& b : buttons)
    {
        b.button.setImages (Icons::get (b.normalIcon), nullptr, b.onIcon != nullptr ? Icons::get (b.onIcon) : nullptr);
        b.button.setColour (IconButton::backgroundOnColourId, b.onColour);
        b.button.addListener (this);
        addAndMakeVisible (b.button);
        b.button.setBounds (x, 53, 42, 42);
        x += 44;
    }

    comboPlugin.setBounds (6, 21, 210, 24);
    processorLabel.setBounds (3, 4, 150, 15);

    setSize (600, 400);
    refresh();
}

StateChangeEditor::~StateChangeEditor() = default;

void StateChangeEditor::refresh()
{
    auto* state = getCueAs<PluginStateCue>();
    fillProcessorCombo (comboPlugin, state, true);

    if (state == nullptr)
        return;

    // The notification must stay off: a notified change would reach buttonClicked, which would
    // flip the flag just read.
    powerButton.setToggleState (state->getEnableProcessing(), juce::dontSendNotification);
    bypassButton.setToggleState (state->getBypass(), juce::dontSendNotification);
    audioMuteButton.setToggleState (state->getAudioMute(), juce::dontSendNotification);
    midiMuteButton.setToggleState (state->getMidiMute(), juce::dontSendNotification);
}

// With no processor selected the cue's flags stay as they are and the page is just redrawn from
// them. Marking the project as changed is left to the caller.
void StateChangeEditor::captureFromProcessor()
{
    auto* state = getCueAs<PluginStateCue>();

    if (state == nullptr)
        return;

    if (auto* processor = getSelectedProcessor (comboPlugin))
    {
        state->setEnableProcessing (processor->isEnabled(), false);
        state->setBypass (processor->isBypassed(), false);
        state->setAudioMute (processor->isAudioMuted(), false);
        state->setMidiMute (processor->isMidiMuted(), false);
    }

    refresh();
}

void StateChangeEditor::comboBoxChanged (juce::ComboBox* combo)
{
    auto* state = getCueAs<PluginStateCue>();

    if (combo != &comboPlugin || state == nullptr)
        return;

    // The target goes in first, because captureFromProcessor ends in a refresh that refills the
    // combo from the cue.
    state->setTargetProcessor (getSelectedProcessor (comboPlugin));
    captureFromProcessor();
    markProjectChanged();
}

void StateChangeEditor::buttonClicked (juce::Button* button)
{
    auto* state = getCueAs<PluginStateCue>();

    if (state == nullptr)
        return;

    // The new value is the opposite of the cue's flag, not of the button's toggle state. A button
    // from elsewhere returns before cueEdited.
    if (button == &powerButton)
        state->setEnableProcessing (! state->getEnableProcessing(), false);
    else if (button == &bypassButton)
        state->setBypass (! state->getBypass(), false);
    else if (button == &audioMuteButton)
        state->setAudioMute (! state->getAudioMute(), false);
    else if (button == &midiMuteButton)
        state->setMidiMute (! state->getMidiMute(), false);
    else
        return;

    cueEdited();
}
