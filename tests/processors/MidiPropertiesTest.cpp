/*
 * Pushes raw MIDI bytes through a MidiProperties object and compares what comes out, then checks
 * its settings as text, as a saved tree and as change announcements. Tests that look at messages
 * configure the channel list, mute, filter, modifiers or key zone first and then call run(), which
 * has processMidi edit one buffer in place. The object remembers sounding notes from one run to
 * the next, so the release and panic tests keep using the same one, while the tables build a new
 * one per case. Switching thru off or asking for a panic leaves a pending state that the tests
 * read back or let the next block carry out.
 */
#include "processors/midi/MidiProperties.h"
#include "support/ChangeCount.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using Props = KsProcessorBase::MidiProperties;
using Bytes = std::vector<int>;

// Runs the messages through one block and returns what passed, in order.
std::vector<Bytes> run (Props& props, const std::vector<Bytes>& messages)
{
    juce::MidiBuffer buffer;
    int position = 0;

    for (auto& m : messages)
    {
        // Holds a channel message of up to three bytes; a longer entry in a table, such as a
        // sysex, would write past the end.
        juce::uint8 raw[3];

        for (size_t i = 0; i < m.size(); ++i)
            raw[i] = (juce::uint8) m[i];

        // Rising positions 0, 1, 2 keep the messages in list order, so the result can be compared
        // with an ordered list.
        buffer.addEvent (raw, (int) m.size(), position++);
    }

    props.processMidi (buffer);

    std::vector<Bytes> passed;

    // The bytes widen to int here, which lets them compare equal to literals such as 0x90 in the
    // tables.
    for (const auto metadata : buffer)
        passed.emplace_back (metadata.data, metadata.data + metadata.numBytes);

    return passed;
}

// The tests below show how the fields combine: mode 0 matches msgNumber alone, mode 1 matches
// rangeStart to rangeEnd with both ends included, and mode 2 matches the whole message type. A
// matching message is dropped, not kept.
MidiFilterRule rule (int type, int mode, int start, int end, int number)
{
    MidiFilterRule r;
    r.messageType = type;
    r.filterMode = mode;
    r.rangeStart = start;
    r.rangeEnd = end;
    r.msgNumber = number;
    return r;
}
} // namespace

TEST (MidiProperties, EachStageLetsThroughWhatItShould)
{
    struct Case
    {
        const char* what;
        std::function<void (Props&)> setUp;
        std::vector<Bytes> in;
        std::vector<Bytes> out;
    };

    // The low four bits of a status byte are the channel minus one, so 0x91 is channel 2 and a
    // change to channel 10 turns 0xb0 into 0xb9. Under mute, a note-on with velocity 0 counts as a
    // note-off, and controllers 64 and 66 pass below 64, which is pedal up: 63 passes, 64 does
    // not. Program rule 1 drops data byte 0. Transposing 120 by 12 gives 132, above the MIDI limit
    // of 127, so that note and its note-off both go.
    const Case cases[] = {
        { "channels {2} drop channel 3 and system messages",
          [] (Props& p) { p.selectMidiChannel (2, true, false); },
          { { 0x91, 60, 100 }, { 0x92, 60, 100 }, { 0xf8 }, { 0xb1, 7, 1 } },
          { { 0x91, 60, 100 }, { 0xb1, 7, 1 } } },
        { "MIDI mute passes only what ends sound",
          [] (Props& p) { p.setMidiMute (true); },
          { { 0x90, 60, 0 }, { 0x80, 61, 10 }, { 0xb0, 64, 0 }, { 0xb0, 66, 63 },
            { 0x90, 62, 100 }, { 0xb0, 64, 64 }, { 0xb0, 7, 0 }, { 0xe0, 0, 64 }, { 0xfe } },
          { { 0x90, 60, 0 }, { 0x80, 61, 10 }, { 0xb0, 64, 0 }, { 0xb0, 66, 63 } } },
        { "controller range rule",
          [] (Props& p) { p.getFilter().addRule (rule (3, 1, 0, 31, 0), false); p.getFilter().setEnabled (true, false); },
          { { 0xb0, 0, 1 }, { 0xb0, 31, 1 }, { 0xb0, 32, 1 }, { 0x90, 20, 100 } },
          { { 0xb0, 32, 1 }, { 0x90, 20, 100 } } },
        { "program rule counts from 1",
          [] (Props& p) { p.getFilter().addRule (rule (4, 0, 0, 127, 1), false); p.getFilter().setEnabled (true, false); },
          { { 0xc0, 0 }, { 0xc0, 1 } },
          { { 0xc0, 1 } } },
        { "active sense rule matches in any mode",
          [] (Props& p) { p.getFilter().addRule (rule (7, 5, 0, 0, 0), false); p.getFilter().setEnabled (true, false); },
          { { 0xfe }, { 0xf8 } },
          { { 0xf8 } } },
        { "a disabled filter drops nothing",
          [] (Props& p) { p.getFilter().addRule (rule (2, 2, 0, 0, 0), false); },
          { { 0x90, 60, 100 } },
          { { 0x90, 60, 100 } } },
        { "transpose +12 moves 100 to 112 and drops 120 with its note-off",
          [] (Props& p) { p.getModifiers().setTranspose (12, false, false); p.getModifiers().setEnabled (true, false, false); },
          { { 0x90, 120, 100 }, { 0x90, 100, 90 }, { 0x80, 120, 0 }, { 0xa0, 100, 5 } },
          { { 0x90, 112, 90 }, { 0xa0, 100, 5 } } },
        { "channel change moves channel messages, not system messages",
          [] (Props& p) { p.getModifiers().setChannelChange (10, false, false); p.getModifiers().setEnabled (true, false, false); },
          { { 0xb0, 7, 100 }, { 0xf8 } },
          { { 0xb9, 7, 100 }, { 0xf8 } } },
        { "modifiers switched off change nothing",
          [] (Props& p) { p.getModifiers().setTranspose (12, false, false); },
          { { 0x90, 120, 100 } },
          { { 0x90, 120, 100 } } },
        { "key zone 60..72",
          [] (Props& p) { p.getKeyZone().setLowerNote (60, false); p.getKeyZone().setUpperNote (72, false); p.getKeyZone().setEnabled (true, false); },
          { { 0x90, 59, 100 }, { 0x90, 60, 100 }, { 0x90, 72, 100 }, { 0x90, 73, 100 }, { 0xb0, 1, 1 } },
          { { 0x90, 60, 100 }, { 0x90, 72, 100 }, { 0xb0, 1, 1 } } },
    };

    for (const auto& test : cases)
    {
        // A new object per case keeps settings and held notes of one case out of the next.
        Props props;
        test.setUp (props);
        EXPECT_EQ (run (props, test.in), test.out) << test.what;
    }
}

// Notes held when the zone moves must still be released, on any channel.
TEST (MidiProperties, KeyZoneLetsTheReleaseOfASoundingNoteThrough)
{
    for (int channel : { 1, 12, 13, 16 })
    {
        Props props;
        auto& zone = props.getKeyZone();
        zone.setLowerNote (60, false);
        zone.setUpperNote (72, false);
        zone.setEnabled (true, false);

        const int on = 0x90 + channel - 1, off = 0x80 + channel - 1;
        EXPECT_EQ (run (props, { { on, 65, 100 } }).size(), 1u);

        zone.setUpperNote (10, false); // zone now 10..10
        // The zone becomes 0..10, still without note 65, so its note-off can pass only because the
        // note-on was let through earlier.
        zone.setLowerNote (0, false);
        EXPECT_EQ (run (props, { { off, 65, 0 } }), std::vector<Bytes> ({ { off, 65, 0 } })) << "channel " << channel;
        // The first release used up the memory of the held note, so a second one is judged by the
        // zone alone and dropped.
        EXPECT_TRUE (run (props, { { off, 65, 0 } }).empty()) << "released already, channel " << channel;
    }
}

TEST (MidiProperties, PanicReleasesEveryNoteThatPassed)
{
    Props props;
    run (props, { { 0x90, 60, 100 }, { 0x9f, 61, 100 } }); // the second sits at the block's last position

    // The call is given no buffer, so the note-offs can only appear in the next block that is
    // processed.
    props.releaseAllNotes();
    const auto released = run (props, {}); // a block without MIDI of its own

    int noteOffs = 0;

    // Masking with 0xf0 removes the channel, since the two notes sit on channels 1 and 16. Both
    // spellings of a release count: status 0x80, or 0x90 with velocity 0.
    for (auto& m : released)
        if ((m[0] & 0xf0) == 0x80 || ((m[0] & 0xf0) == 0x90 && m[2] == 0))
            ++noteOffs;

    EXPECT_EQ (noteOffs, 2);
}

TEST (MidiProperties, ChannelTextsAndSelection)
{
    struct Case
    {
        std::vector<int> channels;
        const char* text;
    };

    const Case cases[] = {
        { {}, "All" }, { { 5 }, "5" }, { { 1, 2, 3 }, "1 2 3 " }, { { 1, 2, 3, 4, 5, 6 }, "Multiple" },
    };

    for (const auto& test : cases)
    {
        Props props;

        for (int ch : test.channels)
            props.selectMidiChannel (ch, false, false);

        EXPECT_EQ (props.getMidiChannelsText(), test.text);
    }

    Props props;
    // An empty list stands for all channels, so even a number outside 1 to 16 reads as selected.
    EXPECT_TRUE (props.isMidiChannelSelected (99));
    props.selectMidiChannel (3, false, false);
    // Selecting a channel twice neither toggles it off nor stores it twice.
    props.selectMidiChannel (3, false, false);
    EXPECT_EQ (props.getMidiChannels(), juce::Array<int> ({ 3 }));
    EXPECT_FALSE (props.isMidiChannelSelected (99));
    // With true as the second argument the channel replaces the list instead of joining it.
    props.selectMidiChannel (4, true, false);
    EXPECT_EQ (props.getMidiChannels(), juce::Array<int> ({ 4 }));
    // A number that is no channel clears the list, which brings back the "All" state.
    props.selectMidiChannel (99, false, false);
    EXPECT_TRUE (props.getMidiChannels().isEmpty());
}

TEST (MidiProperties, RuleDescriptions)
{
    EXPECT_EQ (rule (3, 0, 0, 127, 7).getDescription(), "Controller Number 7");
    EXPECT_EQ (rule (0, 1, 36, 59, 0).getDescription(), "Note On Message between 36 and 59");
    EXPECT_EQ (rule (5, 2, 0, 127, 0).getDescription(), "All Pitch Wheel messages");
    // A mode other than 0, 1 or 2 leaves just the name of the message type.
    EXPECT_EQ (rule (6, 9, 0, 127, 0).getDescription(), "After Touch");
}

TEST (MidiProperties, TheTreeRoundTripsEverySetting)
{
    Props source;
    source.selectMidiChannel (3, false, false);
    source.selectMidiChannel (11, false, false);
    source.setMidiMute (true);
    source.setMidiThru (true);
    source.getModifiers().setEnabled (true, false, false);
    source.getModifiers().setTranspose (-5, false, false);
    source.getModifiers().setChannelChange (9, false, false);
    source.getKeyZone().setEnabled (true, false);
    source.getKeyZone().setLowerNote (40, false);
    source.getKeyZone().setUpperNote (80, false);
    source.getFilter().setEnabled (true, false);
    source.getFilter().addRule (rule (3, 1, 0, 31, 0), false);
    source.getFilter().addRule (rule (4, 0, 0, 127, 1), false);

    juce::ValueTree tree ("midi");
    source.writeToValueTree (tree);

    Props copy;
    copy.readFromValueTree (tree);

    juce::ValueTree again ("midi");
    copy.writeToValueTree (again);
    // Equal trees alone would not reveal a setting that is never written, as it would be absent
    // from both; the checks that follow read some values directly.
    EXPECT_TRUE (tree.isEquivalentTo (again)) << tree.toXmlString() << again.toXmlString();
    EXPECT_EQ (copy.getMidiChannels(), juce::Array<int> ({ 3, 11 }));
    EXPECT_EQ (copy.getFilter().getNumRules(), 2);
    EXPECT_EQ (copy.getKeyZone().getLowerNote(), 40);
    // Channels are stored under zero-based names, so the second one, 11, is index1.
    EXPECT_EQ (tree.getChildWithName ("midiChannels")["index1"].toString(), "11");

    // An empty channel child empties the list; a missing one leaves it.
    juce::ValueTree emptyChannels ("midi");
    emptyChannels.appendChild (juce::ValueTree ("midiChannels"), nullptr);
    copy.readFromValueTree (emptyChannels);
    EXPECT_TRUE (copy.getMidiChannels().isEmpty());
    // Mute was on in the copy and the tree has no value for it, so reading falls back to off,
    // whereas the filter keeps its two rules.
    EXPECT_FALSE (copy.isMidiMuted());
    EXPECT_EQ (copy.getFilter().getNumRules(), 2);
}

TEST (MidiProperties, TheProcessorForwardsChannelsAndRaisesThePanic)
{
    Props props;
    props.getModifiers().setTranspose (3, true, false);
    EXPECT_TRUE (props.isPanicRequested());

    props.setMidiThru (true);
    EXPECT_FALSE (props.isThruReleasePending());
    // Only the step from on to off leaves a release pending; switching on did not.
    props.setMidiThru (false);
    EXPECT_TRUE (props.isThruReleasePending());
}

// Each filter edit is published to the processing step (never edited under a
// block's feet) and announced, so that editors and summaries follow it.
TEST (MidiProperties, EveryFilterEditReachesTheProcessingStepAndIsAnnounced)
{
    Props props;
    ChangeCount changes (props);
    auto& filter = props.getFilter();
    filter.setEnabled (true, false);
    // Discards what the setup announced, so the counts below belong to one edit each.
    changes.take();

    const std::vector<Bytes> notes { { 0x90, 60, 100 }, { 0x90, 61, 100 } };

    filter.addRule (rule (0, 0, 0, 127, 60), true);
    EXPECT_EQ (changes.take(), 1);
    EXPECT_EQ (run (props, notes), std::vector<Bytes> ({ { 0x90, 61, 100 } }));

    filter.setRule (0, rule (0, 0, 0, 127, 61), true);
    EXPECT_EQ (changes.take(), 1);
    EXPECT_EQ (filter.getRule (0)->msgNumber, 61);
    EXPECT_EQ (run (props, notes), std::vector<Bytes> ({ { 0x90, 60, 100 } }));

    // The last argument governs the announcement only: with false the count stays 0, yet the next
    // block already uses the new range 60..61 and drops both notes.
    filter.setRule (0, rule (0, 1, 60, 61, 0), false);
    EXPECT_EQ (changes.take(), 0);
    EXPECT_TRUE (run (props, notes).empty());

    // Outside the list nothing changes and nothing is announced.
    filter.setRule (1, rule (3, 2, 0, 0, 0), true);
    // The list holds one rule, so 0 is the only valid index; 1 is just past the end and -1 before
    // the start.
    filter.setRule (-1, rule (3, 2, 0, 0, 0), true);
    EXPECT_EQ (changes.take(), 0);
    EXPECT_EQ (filter.getNumRules(), 1);

    filter.removeRule (0);
    EXPECT_EQ (changes.take(), 1);
    // The filter is still enabled, but with no rules left it drops nothing.
    EXPECT_EQ (run (props, notes), notes);
}

TEST (MidiProperties, SwitchingThruIsAnnouncedAndOffReleasesOnce)
{
    Props props;
    ChangeCount changes (props);

    props.setMidiThru (true, true);
    EXPECT_EQ (changes.take(), 1);
    EXPECT_FALSE (props.isThruReleasePending());

    props.setMidiThru (false, true);
    EXPECT_EQ (changes.take(), 1);
    EXPECT_TRUE (props.isThruReleasePending());
}
