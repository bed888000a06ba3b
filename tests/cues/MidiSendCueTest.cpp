#include "control/MidiDeskRig.h"
#include "cues/CueFactory.h"
#include "cues/midi/MidiSendCue.h"

#include <gtest/gtest.h>
#include <malloc.h>

namespace
{
juce::MidiMessage raw (std::initializer_list<juce::uint8> bytes)
{
    const std::vector<juce::uint8> data (bytes);
    return juce::MidiMessage (data.data(), (int) data.size());
}

juce::String hexOf (const juce::MidiMessage& m)
{
    return juce::String::toHexString (m.getRawData(), m.getRawDataSize(), 1);
}
} // namespace

TEST (MidiSendCueOutput, APatchChangeLeavesAsBankCoarseBankFineProgramAndANewCueSendsNothing)
{
    MidiDeskRig rig;
    const auto stage = rig.outputId (1);

    MidiSendCue fresh;
    EXPECT_TRUE (fresh.tick (nullptr, rig.data.get()));
    fresh.setOutputId (stage + 1000); // no such device
    fresh.tick (nullptr, rig.data.get());

    MidiSendCue patch;
    patch.setOutputId (stage);
    patch.setMessageFormat (MidiSendCue::patchChange);
    patch.setMidiMessage (juce::MidiMessage::controllerEvent (3, 0, 1));
    patch.setExtraMessage (new juce::MidiMessage (juce::MidiMessage::controllerEvent (3, 32, 2)), 0);
    patch.setExtraMessage (new juce::MidiMessage (juce::MidiMessage::programChange (3, 5)), 1);
    EXPECT_TRUE (patch.tick (nullptr, rig.data.get()));

    ASSERT_TRUE (runMessagesUntil ([&] { rig.runBlock(); return rig.ports->getNumSent ("Stage") >= 3; }));
    rig.runBlock();
    const auto sent = rig.sentTo ("Stage");
    const std::vector<expectedMidi::Bytes> expected { { 0xb2, 0x00, 0x01 }, { 0xb2, 0x20, 0x02 }, { 0xc2, 0x05 } };
    EXPECT_EQ (sent, expected);
    EXPECT_TRUE (rig.sentTo ("Desk Lights").empty());
}

TEST (MidiSendCueEditing, HexTextFormatsAndExtraMessages)
{
    MidiSendCue cue;
    EXPECT_EQ (cue.getMessageAsHex(), "f0 f7");
    EXPECT_EQ (cue.getDisplayName(), "Send Midi Data");

    cue.setMessageFromHex ("C0 05"); // two bytes: unchanged
    EXPECT_EQ (cue.getMessageAsHex(), "f0 f7");
    cue.setMessageFromHex ("F0 7F 7F 06 02 F7");
    EXPECT_EQ (cue.getMessageAsHex(), "f0 7f 7f 06 02 f7");
    // Longer than a message holds without heap storage; the next edit
    // replaces it (a leak sanitizer run sees its storage freed).
    cue.setMessageFromHex ("F0 43 10 4C 00 00 7E 00 F7");
    EXPECT_EQ (cue.getMessageAsHex(), "f0 43 10 4c 00 00 7e 00 f7");
    cue.setMessageFromHex ("90:3C-7F");
    EXPECT_EQ (cue.getMessageAsHex(), "90 3c 7f");

    cue.setMessageFormat (MidiSendCue::patchChange);
    auto* kept = new juce::MidiMessage (raw ({ 0xb0, 0x20, 0x01 }));
    cue.setExtraMessage (kept, 5); // outside: appends
    cue.setExtraMessage (kept, 0); // the same object: kept, not deleted
    cue.addExtraMessage (new juce::MidiMessage (raw ({ 0xc0, 0x01 })));
    ASSERT_EQ (cue.getNumExtraMessages(), 2);
    EXPECT_EQ (hexOf (*cue.getExtraMessage (0)), "b0 20 01");
    EXPECT_EQ (cue.getExtraMessage (2), nullptr);

    cue.setMessageFormat (MidiSendCue::rawData);
    EXPECT_EQ (cue.getNumExtraMessages(), 0);
    cue.setMessageFormat (MidiSendCue::patchChange);
    EXPECT_EQ (cue.getNumExtraMessages(), 0);
}

// Typed raw data is taken only when it is nothing but hexadecimal digits and
// separators: a letter O typed for a zero must not become a status byte in
// the middle of a system-exclusive message, and a refused text keeps the
// message the cue had, in the same object.
TEST (MidiSendCueEditing, RawTextTakesOnlyHexDigitsAndSeparators)
{
    const struct
    {
        const char* text;
        bool taken;
        const char* held; // the message afterwards
    } cases[] = {
        { "F0 7E 7F 09 01 F7", true, "f0 7e 7f 09 01 f7" },
        { "F0,7E,7F", true, "f0 7e 7f" },
        { "f0\n7e\t7f\r\n01", true, "f0 7e 7f 01" },
        { "F0 7E 7F 0", true, "f0 7e 7f" }, // a digit left over is dropped
        { "F07", false, "c0 05 06" },
        { "", false, "c0 05 06" },
        { "F0 7E 7F O9 F7", false, "c0 05 06" }, // the letter O
        { "F0 7E 7G F7", false, "c0 05 06" },
        { "zz 90 3c 64", false, "c0 05 06" },
        { "0x90 3c 64", false, "c0 05 06" },
        { "90;3c;64", false, "c0 05 06" },
    };

    for (const auto& c : cases)
    {
        MidiSendCue cue;
        cue.setMidiMessage (raw ({ 0xc0, 0x05, 0x06 }));
        auto* message = cue.getMidiMessage();
        EXPECT_EQ (cue.setMessageFromHex (c.text), c.taken) << c.text;
        EXPECT_EQ (cue.getMessageAsHex(), c.held) << c.text;
        EXPECT_EQ (cue.getMidiMessage(), message) << c.text;
    }

    // A negative index drops the extra message instead of appending it.
    MidiSendCue patch;
    patch.setMessageFormat (MidiSendCue::patchChange);
    patch.setExtraMessage (new juce::MidiMessage (raw ({ 0xb0, 0x20, 0x01 })), -1);
    EXPECT_EQ (patch.getNumExtraMessages(), 0);
}

TEST (MidiSendCueState, StoredMessagesRoundTripAndShortOrGappedOnesAreMended)
{
    std::unique_ptr<Cue> made (CueFactory::createCue (MidiSendCue::typeIdValue));
    auto* cue = dynamic_cast<MidiSendCue*> (made.get());
    ASSERT_NE (cue, nullptr);
    cue->setMessageFormat (MidiSendCue::patchChange);
    cue->setMidiMessage (raw ({ 0xb0, 0x00, 0x02 }));
    cue->addExtraMessage (new juce::MidiMessage (raw ({ 0xb0, 0x20, 0x03 })));
    cue->addExtraMessage (new juce::MidiMessage (raw ({ 0xc0, 0x04 })));
    cue->setOutputId (-3);

    juce::ValueTree tree ("Cue");
    cue->saveState (tree);
    EXPECT_EQ ((juce::int64) tree["outputId"], 4294967296LL - 3);

    std::unique_ptr<Cue> copy (cue->clone());
    auto* copied = dynamic_cast<MidiSendCue*> (copy.get());
    EXPECT_EQ (copied->getOutputId(), -3);
    EXPECT_EQ (copied->getMessageAsHex(), "b0 00 02");
    ASSERT_EQ (copied->getNumExtraMessages(), 2);
    EXPECT_EQ (hexOf (*copied->getExtraMessage (1)), "c0 04");
    EXPECT_NE (copied->getUid(), cue->getUid());

    // One byte of message, and extra messages 0 and 2 with none at 1.
    const juce::uint8 one[] { 0x90 };
    tree.setProperty ("MidiData", juce::MemoryBlock (one, 1), nullptr);
    auto extras = tree.getChildWithName ("ExtraMessages");
    extras.removeProperty ("Extra1", nullptr);
    extras.setProperty ("Extra2", extras["Extra0"], nullptr);

    MidiSendCue loaded;
    loaded.loadState (tree, false);
    EXPECT_EQ (loaded.getMessageAsHex(), "f0 f7");
    EXPECT_EQ (loaded.getMessageFormat(), MidiSendCue::patchChange);
    ASSERT_EQ (loaded.getNumExtraMessages(), 1);
    EXPECT_EQ (hexOf (*loaded.getExtraMessage (0)), "b0 20 03");
}

// Loading a stored message over one the cue already holds must release the
// old one: a project reloaded or a cue state recalled again and again would
// otherwise keep every system-exclusive dump it ever held. Measured as the
// growth of the heap in use over many loads (glibc's own figure, so it sees
// the framework's raw allocations too).
TEST (MidiSendCueState, LoadingOverALongMessageReleasesIt)
{
    std::vector<juce::uint8> dump (4096, 0x11);
    dump.front() = 0xf0;
    dump.back() = 0xf7;

    MidiSendCue cue;
    cue.setMidiMessage (juce::MidiMessage (dump.data(), (int) dump.size()));
    juce::ValueTree tree ("Cue");
    cue.saveState (tree);

    constexpr int loads = 100;
    cue.loadState (tree, false);
    const auto before = mallinfo2().uordblks;

    for (int i = 0; i < loads; ++i)
        cue.loadState (tree, false);

    const auto grown = (std::ptrdiff_t) mallinfo2().uordblks - (std::ptrdiff_t) before;
    EXPECT_LT (grown, (std::ptrdiff_t) dump.size() * loads / 4);
    EXPECT_EQ (cue.getMidiMessage()->getRawDataSize(), (int) dump.size());
}
