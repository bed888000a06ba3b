/*
 * Checks the text that describes a MIDI message and the editor that rewrites such a message in
 * place. The rig owns a message and hands its address to the editor; tests then work the editor's
 * controls, or overwrite the message and ask for a refresh, and compare the raw bytes as hex.
 * Clicks and change notices travel through the message loop, so it is pumped before their results
 * are read.
 */
#include "../support/UiTestHarness.h"
#include "ui/cues/MidiMessageDescription.h"
#include "ui/cues/MidiMessageEditor.h"

#include <gtest/gtest.h>

namespace
{
juce::MidiMessage bytes (std::initializer_list<juce::uint8> data)
{
    const std::vector<juce::uint8> v (data);
    return juce::MidiMessage (v.data(), (int) v.size());
}

juce::String hex (const juce::MidiMessage& m)
{
    return juce::String::toHexString (m.getRawData(), m.getRawDataSize());
}

struct ChangeCounter : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// The editor pointed at a message, with its change messages counted once the
// message loop has delivered them.
struct EditorRig
{
    // Listens before loading, then pumps and zeroes the counter, so a notice sent by setMessage
    // itself never shows up in a test's count.
    explicit EditorRig (const juce::MidiMessage& start) : message (start)
    {
        editor.addChangeListener (&changes);
        editor.setMessage (&message);
        settle();
        changes.count = 0;
    }

    ~EditorRig() { editor.removeChangeListener (&changes); }

    void settle() { ui::pumpMessages (30); }

    void click (juce::Button& toggle)
    {
        // triggerClick only posts the click, so the message is unchanged until settle has run the
        // loop.
        toggle.triggerClick();
        settle();
    }

    juce::StringArray togglesOn() const
    {
        juce::StringArray on;

        for (auto* t : { &editor.msgTypeNoteOn, &editor.msgTypeNoteOff, &editor.msgTypeController, &editor.msgTypeProgramChange })
            if (t->getToggleState())
                on.add (t->getButtonText());

        return on;
    }

    juce::MidiMessage message;
    MidiMessageEditor editor;
    ChangeCounter changes;
};
} // namespace

TEST (MidiMessageDescription, NamesEachKindWithoutTheChannel)
{
    // Channels differ between rows, but none appears in the expected text. A velocity of 0 turns a
    // note on into a note off. A sysex with three data bytes still counts as no message, while
    // four give "Sysex".
    const struct
    {
        juce::MidiMessage message;
        const char* text;
    } cases[] = {
        { juce::MidiMessage::noteOn (1, 61, (juce::uint8) 90), "Note On 61 (C#)" },
        { juce::MidiMessage::noteOn (5, 60, (juce::uint8) 0), "Note Off 60 (C)" },
        { juce::MidiMessage::noteOff (16, 71, (juce::uint8) 64), "Note Off 71 (B)" },
        { juce::MidiMessage::controllerEvent (3, 7, 127), "Controller 7 - 127" },
        { juce::MidiMessage::programChange (2, 5), "Program Change 5" },
        { juce::MidiMessage::pitchWheel (1, 9000), "Unknown Midi Message" },
        { juce::MidiMessage::channelPressureChange (1, 40), "Unknown Midi Message" },
        { juce::MidiMessage::midiClock(), "Unknown Midi Message" },
        { juce::MidiMessage(), "No Message Set" }, // F0 F7, the empty trigger
        { bytes ({ 0xf0, 1, 2, 3, 0xf7 }), "No Message Set" },
        { bytes ({ 0xf0, 1, 2, 3, 4, 0xf7 }), "Sysex" },
        // Short, damaged messages read their missing bytes as 0.
        { bytes ({ 0xb0 }), "Controller 0 - 0" },
        { bytes ({ 0x90, 64 }), "Note Off 64 (E)" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (describeMidiMessage (c.message), juce::String (c.text)) << hex (c.message);
}

TEST (MidiMessageEditor, ShowsTheEmptyMessageWithNothingChosen)
{
    EditorRig rig { juce::MidiMessage() };

    EXPECT_TRUE (rig.togglesOn().isEmpty());
    EXPECT_EQ (rig.editor.msgNumberSlider.getValue(), 0.0);
    EXPECT_EQ (rig.editor.msgValueSlider.getValue(), 0.0);
    EXPECT_EQ (rig.editor.comboCh.getSelectedId(), 0);
    EXPECT_EQ (rig.editor.comboCh.getText(), "");
    EXPECT_EQ (rig.editor.getBounds(), juce::Rectangle<int> (0, 0, 300, 150));
    EXPECT_EQ (hex (rig.message), "f0 f7");
    EXPECT_EQ (rig.changes.count, 0);

    // A note on with velocity 0 is still shown as a note on.
    rig.message = juce::MidiMessage::noteOn (4, 50, (juce::uint8) 0);
    // Assigning to the message does not notify the editor, so the controls show the new bytes only
    // after this call.
    rig.editor.refreshFromMessage();
    EXPECT_EQ (rig.togglesOn(), juce::StringArray ("Note On"));
    EXPECT_EQ (rig.editor.comboCh.getText(), "4");
}

TEST (MidiMessageEditor, ChangesTypeKeepingChannelNumberAndValue)
{
    EditorRig rig { juce::MidiMessage::controllerEvent (3, 7, 100) };
    EXPECT_EQ (rig.togglesOn(), juce::StringArray ("Controller"));
    EXPECT_EQ (rig.editor.comboCh.getText(), "3");

    rig.click (rig.editor.msgTypeNoteOn);
    // Channel 3 is stored as 2 in the low half of the status byte: 0x90 + 2 = 0x92. Number 7 and
    // value 100 (0x64) carry over.
    EXPECT_EQ (hex (rig.message), "92 07 64");
    EXPECT_EQ (rig.togglesOn(), juce::StringArray ("Note On"));
    EXPECT_GE (rig.changes.count, 1);

    rig.click (rig.editor.msgTypeProgramChange);
    EXPECT_EQ (hex (rig.message), "c2 07");
    EXPECT_FALSE (rig.editor.msgValueSlider.isVisible());

    // The two-byte program change cannot hold a value, so the hidden slider supplies it to the
    // next type: 33 becomes 0x21 below.
    rig.editor.msgValueSlider.setValue (33, juce::dontSendNotification);
    rig.click (rig.editor.msgTypeController);
    EXPECT_EQ (hex (rig.message), "b2 07 21");
    EXPECT_TRUE (rig.editor.msgValueSlider.isVisible());

    // Clicking the type that is on builds it again and keeps it on.
    rig.click (rig.editor.msgTypeController);
    EXPECT_EQ (rig.togglesOn(), juce::StringArray ("Controller"));
}

TEST (MidiMessageEditor, EditsNotesInPlaceAndChannelsOfAnyChannelMessage)
{
    EditorRig rig { juce::MidiMessage::noteOff (5, 60, (juce::uint8) 40) };

    rig.editor.msgNumberSlider.setValue (72, juce::sendNotificationSync);
    EXPECT_EQ (hex (rig.message), "84 48 28");
    rig.editor.msgValueSlider.setValue (127, juce::sendNotificationSync);
    EXPECT_EQ (hex (rig.message), "84 48 7f");

    // A pitch wheel shows no type but its channel can still change.
    rig.message = juce::MidiMessage::pitchWheel (1, 8192);
    rig.editor.refreshFromMessage();
    rig.settle();
    EXPECT_TRUE (rig.togglesOn().isEmpty());
    rig.editor.comboCh.setSelectedId (16, juce::sendNotificationSync);
    // Channel 16 puts 15 in the low half, e0 to ef, while the centre position 8192 stays 00 40,
    // low seven bits first.
    EXPECT_EQ (hex (rig.message), "ef 00 40");

    // A system message keeps its bytes, yet the change is announced.
    rig.message = juce::MidiMessage::midiClock();
    rig.editor.refreshFromMessage();
    rig.settle();
    // Notices from the edits above have been delivered by now; zeroing here leaves just the one
    // from the channel choice.
    rig.changes.count = 0;
    rig.editor.comboCh.setSelectedId (9, juce::sendNotificationSync);
    rig.settle();
    EXPECT_EQ (hex (rig.message), "f8");
    EXPECT_EQ (rig.changes.count, 1);
}

TEST (MidiMessageEditor, WithoutAMessageOrInValueHiddenModeWritesAndShowsNothingExtra)
{
    MidiMessageEditor editor;
    ChangeCounter changes;
    editor.addChangeListener (&changes);
    editor.msgTypeNoteOn.triggerClick();
    editor.msgNumberSlider.setValue (10, juce::sendNotificationSync);
    editor.comboCh.setSelectedId (5, juce::sendNotificationSync);
    // The click and any change notice are both posted, so a count of 0 means something only after
    // the loop has run.
    ui::pumpMessages (30);
    EXPECT_EQ (changes.count, 0);

    juce::MidiMessage message = juce::MidiMessage::controllerEvent (1, 1, 1);
    // Set before a message is loaded, and it must outlast each type change; a controller would
    // otherwise show its value slider again.
    editor.hideValue();
    editor.setMessage (&message);

    for (auto* toggle : { &editor.msgTypeNoteOn, &editor.msgTypeController, &editor.msgTypeNoteOff })
    {
        toggle->triggerClick();
        ui::pumpMessages (20);
        EXPECT_FALSE (editor.msgValueSlider.isVisible()) << toggle->getButtonText();
        EXPECT_FALSE (editor.valueLabel.isVisible());
    }

    // The message is declared after the editor and is destroyed first, so the editor has to let go
    // of its pointer here.
    editor.setMessage (nullptr);
    editor.removeChangeListener (&changes);
}
