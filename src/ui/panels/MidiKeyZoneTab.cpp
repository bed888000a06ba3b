/*
 * Shows and edits the range of notes a MIDI input lets through. To set a limit, learn hands one of
 * two buttons to the key zone, which takes the limit from played notes; clicking the armed button
 * again cancels. A learn belongs to the properties it began on, so it is stopped before they are
 * replaced or the tab goes away. New limits reach the label through refresh.
 */
#include "ui/panels/MidiKeyZoneTab.h"

#include "engine/AudioCore.h"
#include "engine/midi/MidiHandler.h"
#include "processors/midi/MidiProperties.h"
#include "project/DataModule.h"

namespace
{
const juce::String setLowerText { "Set Lower" }, setUpperText { "Set Upper" };

juce::String noteName (int note)
{
    // Sharps, with middle C as C4: note 0 gives "C-1", 61 gives "C#4" and 127 gives "G9".
    return juce::MidiMessage::getMidiNoteName (note, true, true, 4);
}
} // namespace

MidiKeyZoneTab::MidiKeyZoneTab()
    : MidiTabBase ("keyZoneButton", "Turn Key Zones On/Off", "keyZoneLabel", "Key Zone")
{
    titleLabel.setTooltip ("Define a range of notes that go to this plugin");
    setUpLabel (labelActiveZone, "labelActiveZone", "G-1 to G9", 17.0f, juce::Colour (0xffffffff));
    addAndMakeVisible (labelActiveZone);

    struct ButtonSetUp
    {
        juce::TextButton& button;
        const char* name;
        const juce::String& text;
        const char* tooltip;
    };

    const juce::String clearText ("Clear");
    const ButtonSetUp buttons[] = {
        { keyZoneStartButton, "keyZoneStartButton", setLowerText, "Set the lower not of the zone using MIDI Learn" },
        { keyZoneEndButton, "keyZoneEndButton", setUpperText, "Set the upper note of the zone using MIDI Learn" },
        { keyZoneClearButton, "keyZoneClearButton", clearText, "Reset the key zone" },
    };

    for (const auto& b : buttons)
    {
        b.button.setName (b.name);
        b.button.setButtonText (b.text);
        b.button.setTooltip (b.tooltip);
        b.button.addListener (this);
        addAndMakeVisible (b.button);
    }

    keyZoneStartButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    keyZoneEndButton.setConnectedEdges (juce::Button::ConnectedOnLeft);

    for (auto* learnButton : { &keyZoneStartButton, &keyZoneEndButton })
        learnButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff9aff44));

    setSize (233, expandedHeight);
}

MidiKeyZoneTab::~MidiKeyZoneTab()
{
    // Calls into the properties, so any that are already destroyed must have been dropped with
    // forgetMidiProperties before this point.
    stopLearning();

    // Takes the learner sender that learn added off the inputs again. The data module and its
    // audio core must still exist here.
    if (learnFromAllInputs && dataModule != nullptr)
        if (auto* handler = dataModule->getAudioCore()->getMidiHandler())
            handler->removeListenerFromAllInputs (handler->getLearnerSender());
}

void MidiKeyZoneTab::setLearnFromAllInputs (DataModule* data)
{
    // Null switches back to learning without the extra sender. The pointer is kept for the
    // destructor, so the data module has to outlive the tab.
    learnFromAllInputs = data != nullptr;
    dataModule = data;
}

void MidiKeyZoneTab::setMidiProperties (KsProcessorBase::MidiProperties* properties)
{
    // Has to come before the base call, because stopLearning works on the old pointer. Setting the
    // same properties again leaves a running learn alone.
    if (properties != midiProperties)
        stopLearning();

    MidiTabBase::setMidiProperties (properties);
}

void MidiKeyZoneTab::stopLearning()
{
    if (midiProperties != nullptr)
        midiProperties->getKeyZone().stopLearning();

    for (auto* learnButton : { &keyZoneStartButton, &keyZoneEndButton })
        learnButton->setToggleState (false, juce::dontSendNotification);
}

void MidiKeyZoneTab::refresh()
{
    // Without a zone, the learn buttons are put out and get their captions back here. With
    // properties they are left as they are, so a refresh in the middle of a learn does not disarm
    // it.
    if (midiProperties == nullptr)
    {
        showSection (false);
        keyZoneStartButton.setToggleState (false, juce::dontSendNotification);
        keyZoneEndButton.setToggleState (false, juce::dontSendNotification);
        keyZoneStartButton.setButtonText (setLowerText);
        keyZoneEndButton.setButtonText (setUpperText);
        return;
    }

    auto& zone = midiProperties->getKeyZone();
    showSection (zone.isEnabled());
    // Notes 36 to 60 read "C2 - C4".
    labelActiveZone.setText (noteName (zone.getLowerNote()) + " - " + noteName (zone.getUpperNote()), juce::dontSendNotification);
}

// Tag 1 is the lower limit and 2 the upper. The caller has already made sure that midiProperties
// is set.
void MidiKeyZoneTab::learn (int tag, juce::TextButton& button, juce::TextButton& other)
{
    auto& zone = midiProperties->getKeyZone();

    // A click does not flip these buttons by itself, so the toggle still tells whether this one
    // was armed before the click.
    if (button.getToggleState())
    {
        zone.stopLearning();
        other.setToggleState (false, juce::dontSendNotification);
        return;
    }

    // Arming this button restores the other one, should it be armed.
    MidiLearnerSender* sender = nullptr;

    // Outside the all-inputs mode, or without a MIDI handler, sender stays null and the zone is
    // started without one.
    if (learnFromAllInputs && dataModule != nullptr)
        if (auto* handler = dataModule->getAudioCore()->getMidiHandler())
        {
            sender = handler->getLearnerSender();
            handler->addListenerToAllInputs (sender);
        }

    zone.startLearning (tag, &button, sender);
}

void MidiKeyZoneTab::buttonClicked (juce::Button* button)
{
    if (midiProperties == nullptr)
        return;

    auto& zone = midiProperties->getKeyZone();

    if (button == &powerButton)
        zone.setEnabled (! zone.isEnabled(), true);
    else if (button == &keyZoneStartButton)
        learn (1, keyZoneStartButton, keyZoneEndButton);
    else if (button == &keyZoneEndButton)
        learn (2, keyZoneEndButton, keyZoneStartButton);
    else if (button == &keyZoneClearButton)
        zone.reset();
    else
        return;

    // A zone being learnt is the user's edit too, though its notes come later.
    edited();
}

void MidiKeyZoneTab::resized()
{
    labelActiveZone.setBounds (0, 29, 95, 24);
    keyZoneStartButton.setBounds (5, 56, 65, 22);
    keyZoneEndButton.setBounds (72, 56, 65, 22);
    // Keeps 4 pixels to the right edge. Below a width of 201 it would run into the upper button,
    // which ends at x 137.
    keyZoneClearButton.setBounds (getWidth() - 64, 56, 60, 22);
}
