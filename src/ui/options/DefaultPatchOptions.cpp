/*
 * Shows the default input, output and MIDI patch as text and lets the user change each by clicking
 * on it. A click builds a popup menu, waits for its result and passes that to the matching
 * handler, which stores the choice in the application settings. The labels are then read again
 * from those settings, so they show what was stored and not what was clicked.
 */
#include "ui/options/DefaultPatchOptions.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "engine/midi/MidiHandler.h"
#include "project/DataModule.h"
#include "storage/AppSettings.h"

#include <limits>

namespace
{
// The audio keys hold a channel index counted from 0, or -1 for not connected.
constexpr const char* inputKey = "defaultInputPatchCh";
constexpr const char* outputKey = "defaultOutputPatchCh";
constexpr const char* midiKey = "defaultMidiPatchCh";

int showMenu (juce::PopupMenu menu, juce::Component& target)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    // Blocks until the menu closes and returns 0 when it was dismissed.
    return menu.showMenu (juce::PopupMenu::Options().withTargetComponent (&target));
#else
    juce::ignoreUnused (menu, target);
    // Without modal loops no menu is shown; the handlers take 0 as no choice and store nothing.
    return 0;
#endif
}

// The channel a hardware item of the router's menu stands for: its low 16
// bits, whatever the rest of the id encodes.
int channelOf (int menuResult)
{
    return AudioEngine::Router::splitMenuItemId (menuResult).second;
}
} // namespace

DefaultPatchOptions::DefaultPatchOptions (DataModule* data) : dataModule (data)
{
    const struct
    {
        juce::Label& label;
        float height;
        int style;
    } labels[] = {
        { labelAudioInputPatch, 16.0f, juce::Font::bold },     { labelAudioOutputPatch, 16.0f, juce::Font::bold },
        { selectedAudioInputLabel, 15.0f, juce::Font::plain }, { selectedAudioOutputLabel, 15.0f, juce::Font::plain },
        { audioCueNoteLabel, 15.0f, juce::Font::italic },
        { labelDefaultMidiInput, 16.0f, juce::Font::bold },    { selectedMidiInputLabel, 15.0f, juce::Font::plain },
        { descriptionLabel, 15.0f, juce::Font::plain },
    };

    for (auto& l : labels)
    {
        addAndMakeVisible (l.label);
        l.label.setComponentID (l.label.getName());
        l.label.setFont (juce::Font (l.height, l.style));
        l.label.setJustificationType (juce::Justification::centredLeft);
        // A click must not open a text editor, as it is meant to open the menu.
        l.label.setEditable (false, false, false);
    }

    // The labels are child components and receive the clicks themselves, so the page has to listen
    // to them to get its mouseDown() called.
    for (auto* value : { &selectedAudioInputLabel, &selectedAudioOutputLabel, &selectedMidiInputLabel })
        value->addMouseListener (this, false);

    setSize (600, 400);
    refreshLabels();
}

DefaultPatchOptions::~DefaultPatchOptions()
{
    for (auto* value : { &selectedAudioInputLabel, &selectedAudioOutputLabel, &selectedMidiInputLabel })
        value->removeMouseListener (this);
}

void DefaultPatchOptions::resized()
{
    const auto w = getWidth();
    descriptionLabel.setBounds (5, 5, w, 25);
    labelAudioInputPatch.setBounds (5, 40, w, 24);
    selectedAudioInputLabel.setBounds (5, 64, w, 24);
    labelAudioOutputPatch.setBounds (5, 93, w, 24);
    selectedAudioOutputLabel.setBounds (5, 117, w, 24);
    audioCueNoteLabel.setBounds (5, 141, w, 24);
    labelDefaultMidiInput.setBounds (5, 177, w, 24);
    selectedMidiInputLabel.setBounds (5, 201, w, 24);
}

void DefaultPatchOptions::refreshLabels()
{
    auto* core = dataModule->getAudioCore();
    auto* router = core->getRouter();

    // A stored channel may exceed what the present device offers: 5 with two active channels reads
    // "Unknown". Only the text changes; the stored choice stays and shows its name again once
    // enough channels are active.
    auto channelText = [] (int stored, int available, const std::function<juce::String (int)>& nameOf) -> juce::String
    {
        if (stored == -1)
            return "Not Connected";

        return juce::isPositiveAndBelow (stored, available) ? nameOf (stored) : juce::String ("Unknown");
    };

    selectedAudioInputLabel.setText (channelText (settings::getInt (inputKey, -1), core->getNumActiveInputChannels (true),
                                                  [router] (int c) { return router->getHardwareInputChannelName (c); }),
                                     juce::dontSendNotification);
    selectedAudioOutputLabel.setText (channelText (settings::getInt (outputKey, -1), core->getNumActiveOutputChannels (true),
                                                   [router] (int c) { return router->getHardwareOutputChannelName (c); }),
                                      juce::dontSendNotification);
    selectedMidiInputLabel.setText (core->getMidiHandler()->getInputDeviceName (settings::getInt (midiKey, -1)),
                                    juce::dontSendNotification);

    // As DataModule::applyAudioCueDefaultPatch places them.
    constexpr int neverChosen = std::numeric_limits<int>::min();
    // The label above reads a missing key as -1, but here the two cases differ, so the fallback is
    // a value no choice produces. A missing key gives the first text, a stored -1 the second and a
    // stored 3 the third.
    const auto cueOutput = settings::getInt (outputKey, neverChosen);
    audioCueNoteLabel.setText (cueOutput == neverChosen ? "A new project's audio cues play on the first two outputs until one is chosen"
                               : cueOutput < 0          ? "A new project's audio cues are not connected either"
                                                        : "A new project's audio cues play from this output on",
                               juce::dontSendNotification);
}

juce::PopupMenu DefaultPatchOptions::createInputMenu() const
{
    juce::PopupMenu menu;
    // The fourth argument picks the direction, true for inputs here and false for outputs in
    // createOutputMenu(); the rest is the same for both.
    dataModule->getAudioCore()->getRouter()->addAudioConnectionItems (menu, 0, 0, true, nullptr, true);
    return menu;
}

juce::PopupMenu DefaultPatchOptions::createOutputMenu() const
{
    juce::PopupMenu menu;
    dataModule->getAudioCore()->getRouter()->addAudioConnectionItems (menu, 0, 0, false, nullptr, true);
    return menu;
}

juce::PopupMenu DefaultPatchOptions::createMidiMenu() const
{
    juce::PopupMenu menu;
    dataModule->addMidiInputsToMenu (menu, 0);
    return menu;
}

void DefaultPatchOptions::handleInputMenuResult (int result)
{
    // A positive id carries a channel, -1 is the choice to disconnect, and 0 means the menu was
    // dismissed, which keeps the old setting.
    if (result > 0)
        settings::setValue (inputKey, channelOf (result));
    else if (result == -1)
        settings::setValue (inputKey, -1);

    refreshLabels();
}

void DefaultPatchOptions::handleOutputMenuResult (int result)
{
    // Unlike for the input, negative ids other than -1 are split into a channel too.
    if (result != 0 && result != -1)
        settings::setValue (outputKey, channelOf (result));
    else if (result == -1)
        settings::setValue (outputKey, -1);

    refreshLabels();
}

void DefaultPatchOptions::handleMidiMenuResult (int result)
{
    // The id is stored whole, without being split, and refreshLabels() hands the same number to
    // the MIDI handler to get the device's name.
    if (result != 0)
        settings::setValue (midiKey, result);

    refreshLabels();
}

void DefaultPatchOptions::mouseDown (const juce::MouseEvent& e)
{
    // The page's own clicks arrive here as well; their component is none of the three labels, so
    // they do nothing.
    if (e.eventComponent == &selectedAudioInputLabel)
        handleInputMenuResult (showMenu (createInputMenu(), selectedAudioInputLabel));
    else if (e.eventComponent == &selectedAudioOutputLabel)
        handleOutputMenuResult (showMenu (createOutputMenu(), selectedAudioOutputLabel));
    else if (e.eventComponent == &selectedMidiInputLabel)
        handleMidiMenuResult (showMenu (createMidiMenu(), selectedMidiInputLabel));
}
