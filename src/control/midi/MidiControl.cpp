/*
 * Ties a control to one learned MIDI message and translates between MIDI data and control values.
 * learnFromMessage, loadState or setMidiData fills midiData, which matches compares with incoming
 * messages. handleMidiMessage expects a message that has already matched and passes its value to
 * handleInputValue. For feedback, sendValue goes through the controller, and createFeedbackMessage
 * builds a message of the learned kind.
 */
#include "control/midi/MidiControl.h"
#include "control/KsController.h"
#include "engine/midi/MidiMessageAssign.h"
#include "engine/midi/MidiMessageMatching.h"

#include <cmath>

namespace
{
    const juce::Identifier midiDataKey ("MidiData");

    // Clock, active sensing, reset, time-code quarter frames, song position
    // and full time-code frames stream by on their own; learning one of them
    // would tie the control to the transport instead of the user's move.
    bool isBackgroundTraffic (const juce::MidiMessage& m)
    {
        const auto* data = m.getRawData();
        const auto size = m.getRawDataSize();

        // An empty message has no status byte to examine, so it is never learned.
        if (size < 1)
            return true;

        switch (data[0])
        {
            case 0xfe: case 0xff: case 0xf8: case 0xf1: case 0xf2: return true;
            default: break;
        }

        // The length is tested first so that the bytes read exist. data[2], the device id, is left
        // out, so the frame counts whichever device it addresses.
        return size >= 10 && data[0] == 0xf0 && data[1] == 0x7f && data[3] == 0x01 && data[4] == 0x01;
    }

    // A bend's or a pressure's whole message is its value: only the status
    // byte, kind and channel, says which control it belongs to.
    bool isValueOnly (const juce::MidiMessage& m)
    {
        return m.isPitchWheel() || m.isChannelPressure();
    }

    int channelOf (const juce::MidiMessage& m)
    {
        // System messages report channel 0, but the message factories need 1 to 16.
        const auto channel = m.getChannel();
        return channel > 0 ? channel : 1;
    }
}

MidiControl::MidiControl (KsController& owner)
    : KsControl (&owner)
{
}

void MidiControl::sendValue (const float& value)
{
    KsControl::sendValue (value);

    if (auto* controller = getController())
        controller->sendFeedback (this, value);
}

void MidiControl::saveState (juce::ValueTree tree)
{
    KsControl::saveState (tree);
    // The bytes are stored with their status byte, so kind and channel come back on loading:
    // controller 7 at 100 on channel 1 is B0 07 64.
    tree.setProperty (midiDataKey, juce::MemoryBlock (midiData.getRawData(), (size_t) midiData.getRawDataSize()), nullptr);
}

void MidiControl::loadState (const juce::ValueTree& tree)
{
    KsControl::loadState (tree);

    const auto* block = tree.getProperty (midiDataKey).getBinaryData();

    // Without binary data the control keeps the message it has.
    if (block == nullptr)
        return;

    if (block->getSize() < 2)
    {
        assignMidiMessage (midiData, juce::MidiMessage());
        return;
    }

    assignMidiMessage (midiData, juce::MidiMessage (block->getData(), (int) block->getSize()));
}

void MidiControl::learnFromMessage (const juce::MidiMessage& message)
{
    if (isBackgroundTraffic (message))
        return;

    midiData = message;

    // toggleLearnMode flips the state, so calling it while not learning would start learning. The
    // message is already in place when learning ends.
    if (isLearning())
        toggleLearnMode();

    if (getControlStyle() == button)
    {
        if (message.isProgramChange())
        {
            // A program change has no release, so the button needs toggle to be switched off
            // again.
            getTransform().setToggle (true);
        }
        else if (message.isNoteOn (false))
        {
            getTransform().setToggle (true);
            // The learned velocity becomes the top of the input range, so a press at least as hard
            // reaches the full output that toggling requires. Velocity 64 gives about 0.504.
            // isNoteOn (false) excludes velocity 0, so the top stays above 0.
            getTransform().setMaxInpValue (juce::jlimit (0.0f, 1.0f, message.getVelocity() / 127.0f));
        }
    }

    sendChangeMessage();
}

bool MidiControl::matches (const juce::MidiMessage& incoming) const
{
    // The status byte holds kind and channel: a learned E0 accepts a bend on channel 1, but
    // neither E1 nor the pressure D0.
    if (isValueOnly (midiData) && isValueOnly (incoming))
        return midiData.getRawData()[0] == incoming.getRawData()[0];

    return midiMessagesMatch (midiData, incoming, true, false);
}

void MidiControl::handleMidiMessage (const juce::MidiMessage& m)
{
    // Stays 0 for note-offs and note-ons with velocity 0, which is how a release reaches the
    // control.
    float value = 0.0f;

    if (m.isProgramChange())
    {
        if (getControlStyle() == button)
        {
            // matches accepts any program change, so a button has to compare the number itself.
            // Other styles take the number as the value: program 64 gives about 0.504.
            if (m.getProgramChangeNumber() != midiData.getProgramChangeNumber())
                return;

            value = getTransform().getMaxOpValue();
        }
        else
        {
            value = m.getProgramChangeNumber() / 127.0f;
        }
    }
    else if (m.isNoteOn (false))
        value = m.getVelocity() / 127.0f;
    else if (m.isController())
        value = m.getControllerValue() / 127.0f;
    else if (m.isPitchWheel())
        value = m.getPitchWheelValue() / 16383.0f;
    else if (m.isChannelPressure())
        value = m.getChannelPressureValue() / 127.0f;

    handleInputValue (value);
}

bool MidiControl::hasFeedbackMessage() const noexcept
{
    // createFeedbackMessage has a branch for each of these kinds; keep the two in step.
    return midiData.isController() || midiData.isNoteOnOrOff() || midiData.isProgramChange() || midiData.isPitchWheel();
}

juce::MidiMessage MidiControl::createFeedbackMessage (const float& value) const
{
    // value must lie between 0 and 1: the 7-bit masks below would wrap 128 round to 0.
    const auto q = (int) std::nearbyint (value * 127.0f);
    const auto channel = channelOf (midiData);

    if (midiData.isController())
        return juce::MidiMessage::controllerEvent (channel, midiData.getControllerNumber(), q & 0x7f);

    if (midiData.isNoteOnOrOff())
    {
        // Copying the learned message keeps its note number and channel; only the velocity
        // changes.
        auto message = midiData;
        message.setVelocity (juce::jlimit (0, 127, q) / 127.0f);
        return message;
    }

    if (midiData.isProgramChange())
        return juce::MidiMessage::programChange (channel, q & 0x7f);

    if (midiData.isPitchWheel())
    {
        // A bend has 14 bits, sent low seven first: 0.5 gives 8191, which is split into 0x7f and
        // 0x3f.
        const auto p = (int) (value * 16383.0f);
        return juce::MidiMessage ((juce::uint8) (0xe0 + channel - 1), (juce::uint8) (p & 0x7f), (juce::uint8) ((p >> 7) & 0x7f));
    }

    return {};
}
