/*
 * Holds a lower and an upper note limit and can learn either from a played key. Learned messages
 * arrive in midiLearned, which picks the setter by tag; both setters push the other limit along
 * when the two would cross. The limits are separate atomics, so the order of the stores matters to
 * a reader in between.
 */
#include "processors/midi/MidiKeyZone.h"

namespace
{
bool isZoneNoteMessage (const juce::MidiMessage& message)
{
    // An empty message gives status 0 and is refused. 0x80 to 0x9f covers note-offs and note-ons
    // on all 16 channels.
    const auto status = message.getRawDataSize() > 0 ? message.getRawData()[0] : 0;
    return status >= 0x80 && status <= 0x9f;
}
} // namespace

KsProcessorBase::MidiKeyZone::MidiKeyZone (juce::ChangeBroadcaster& o) : owner (o)
{
}

KsProcessorBase::MidiKeyZone::~MidiKeyZone()
{
    // acceptsMessage is overridden: no receiving thread may ask it while this
    // object is half destroyed.
    stopLearning();
}

bool KsProcessorBase::MidiKeyZone::acceptsMessage (const juce::MidiMessage& message)
{
    return isZoneNoteMessage (message);
}

void KsProcessorBase::MidiKeyZone::midiLearned (const juce::MidiMessage& message, int tag)
{
    if (! isZoneNoteMessage (message))
        return;

    if (tag == 1)
        setLowerNote (message.getNoteNumber(), true);
    else if (tag == 2)
        setUpperNote (message.getNoteNumber(), true);
}

void KsProcessorBase::MidiKeyZone::setEnabled (bool shouldBeEnabled, bool notify)
{
    enabled.store (shouldBeEnabled);

    if (notify)
        owner.sendChangeMessage();
}

void KsProcessorBase::MidiKeyZone::setLowerNote (int note, bool notify)
{
    // The upper limit moves first, so the processing step never sees a zone
    // whose lower limit lies above its upper one.
    if (upperNote.load() < note)
        upperNote.store (note);

    lowerNote.store (note);

    if (notify)
        owner.sendChangeMessage();
}

void KsProcessorBase::MidiKeyZone::setUpperNote (int note, bool notify)
{
    // With a zone of 60 to 72, an upper note of 48 first moves the lower limit down, giving 48 to
    // 48.
    if (lowerNote.load() > note)
        lowerNote.store (note);

    upperNote.store (note);

    if (notify)
        owner.sendChangeMessage();
}

void KsProcessorBase::MidiKeyZone::reset()
{
    lowerNote.store (0);
    upperNote.store (127);
    owner.sendChangeMessage();
}

void KsProcessorBase::MidiKeyZone::copyFrom (const MidiKeyZone& other, bool notify)
{
    enabled.store (other.isEnabled());
    // The source keeps lower <= upper, so the second call does not move the first limit: from 10
    // to 20, copying 40 to 60 passes through 40 to 40.
    setLowerNote (other.getLowerNote(), false);
    setUpperNote (other.getUpperNote(), false);

    if (notify)
        owner.sendChangeMessage();
}

void KsProcessorBase::MidiKeyZone::startLearning (int tag, juce::Button* button, MidiLearnerSender* sender)
{
    MidiLearnerObject::startLearning (sender != nullptr ? sender : learnSender, tag, button);
}
