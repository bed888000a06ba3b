/*
 * Arms a learner on a sender and a button, keeps the message taken for it and delivers it once.
 * The sender hands the message to offerMessage, then broadcasts a change; changeListenerCallback
 * ends the learn and calls midiLearned. A change message with nothing waiting is ignored.
 */
#include "engine/midi/MidiLearnerObject.h"

MidiLearnerObject::MidiLearnerObject() = default;

MidiLearnerObject::~MidiLearnerObject()
{
    if (auto* s = sender.get())
    {
        s->clearLearner (this);
        s->removeChangeListener (this);
    }

    sender = nullptr;
}

bool MidiLearnerObject::acceptsMessage (const juce::MidiMessage& message)
{
    if (message.getRawDataSize() <= 0)
        return false;

    const auto status = message.getRawData()[0];
    return status != 0xfe && status != 0xf8 && status != 0xf1;
}

void MidiLearnerObject::restoreButton()
{
    if (auto* button = learnButton.getComponent())
    {
        button->setToggleState (false, juce::dontSendNotification);
        button->setButtonText (savedButtonText);
    }

    learnButton = nullptr;
}

void MidiLearnerObject::startLearning (MidiLearnerSender* newSender, int tag, juce::Button* button)
{
    messageWaiting = false;

    // A learner waits on one sender at a time.
    if (auto* previous = sender.get(); previous != nullptr && previous != newSender)
    {
        previous->clearLearner (this);
        previous->removeChangeListener (this);
    }

    if (newSender != nullptr)
        newSender->setLearner (this, tag);

    sender = newSender;
    // Runs before the new text is saved: arming the same button twice would otherwise save
    // "Listening.." as its label.
    restoreButton();
    learnButton = button;

    if (button != nullptr)
    {
        button->setToggleState (true, juce::dontSendNotification);
        savedButtonText = button->getButtonText();
        button->setButtonText ("Listening..");
    }
}

void MidiLearnerObject::stopLearning()
{
    if (auto* s = sender.get())
        s->clearLearner (this);

    sender = nullptr;
    restoreButton();
}

bool MidiLearnerObject::offerMessage (const juce::MidiMessage& message, int tag)
{
    if (! acceptsMessage (message))
        return false;

    learnedMessage = message;
    learnedTag = tag;
    messageWaiting = true;
    return true;
}

void MidiLearnerObject::changeListenerCallback (juce::ChangeBroadcaster* broadcaster)
{
    if (! messageWaiting)
        return;

    messageWaiting = false;

    // The sender has already forgotten this learner when it broadcasts, so clearLearner would
    // return early and leave the listener registered.
    if (broadcaster != nullptr)
        broadcaster->removeChangeListener (this);

    // Comes before midiLearned, so that an override can start the next learn without having it
    // cancelled here.
    stopLearning();
    midiLearned (learnedMessage, learnedTag);
}
