#include "engine/midi/MidiShowControlMessage.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
juce::MidiMessage fromBytes (std::vector<juce::uint8> bytes)
{
    return juce::MidiMessage (bytes.data(), (int) bytes.size());
}
} // namespace

TEST (MidiShowControl, GoCarriesItsCueFields)
{
    MidiShowControlMessage msc;
    ASSERT_TRUE (msc.parse (fromBytes ({ 0xf0, 0x7f, 0x05, 0x02, 0x01, 0x01, 0x31, 0x2e, 0x35, 0x00, 0x32, 0x00, 0x33, 0xf7 })));

    EXPECT_EQ (msc.getDeviceId(), 5);
    EXPECT_EQ (msc.getCommandFormat(), 1);
    EXPECT_EQ (msc.getCommand(), 1);
    EXPECT_EQ (msc.getQNumber(), "1.5");
    EXPECT_EQ (msc.getQList(), "2");
    EXPECT_EQ (msc.getQPath(), "3");
}

// Short, truncated, garbled and foreign messages: every read stays inside the
// message, fields come out short or empty, and text is always valid.
TEST (MidiShowControl, MalformedMessagesGiveShortOrEmptyFields)
{
    const juce::String replacement = juce::String::charToString ((juce::juce_wchar) 0xfffd);

    struct Case
    {
        const char* what;
        std::vector<juce::uint8> bytes;
        bool wellFormed;
        int command;
        juce::String qNumber, qList, qPath;
    };

    const Case cases[] = {
        { "Q_number only", { 0xf0, 0x7f, 0x05, 0x02, 0x01, 0x01, 0x31, 0xf7 }, true, 1, "1", "", "" },
        { "STOP leaves the texts empty", { 0xf0, 0x7f, 0x05, 0x02, 0x01, 0x02, 0x31, 0x00, 0x32, 0xf7 }, true, 2, "", "", "" },
        { "GO without data", { 0xf0, 0x7f, 0x05, 0x02, 0x01, 0x01, 0xf7 }, true, 1, "", "", "" },
        { "GO cut off after its command", { 0xf0, 0x7f, 0x05, 0x02, 0x01, 0x01 }, true, 1, "", "", "" },
        { "GO cut off before its F7", { 0xf0, 0x7f, 0x05, 0x02, 0x01, 0x01, 0x31, 0x00, 0x32 }, true, 1, "1", "2", "" },
        { "zero right before F7", { 0xf0, 0x7f, 0x05, 0x02, 0x01, 0x01, 0x31, 0x00, 0xf7 }, true, 1, "1", "", "" },
        { "empty Q_list between zeros", { 0xf0, 0x7f, 0x05, 0x02, 0x01, 0x01, 0x31, 0x00, 0x00, 0x33, 0xf7 }, true, 1, "1", "", "3" },
        { "fields past Q_path ignored", { 0xf0, 0x7f, 0x05, 0x02, 0x01, 0x01, 0x31, 0x00, 0x32, 0x00, 0x33, 0x00, 0x34, 0xf7 }, true, 1, "1", "2", "3" },
        { "invalid UTF-8 byte", { 0xf0, 0x7f, 0x05, 0x02, 0x01, 0x01, 0x31, 0xff, 0x32, 0xf7 }, true, 1, "1" + replacement + "2", "", "" },
        { "overlong encoding", { 0xf0, 0x7f, 0x05, 0x02, 0x01, 0x01, 0xc0, 0xaf, 0xf7 }, true, 1, replacement + replacement, "", "" },
        { "sequence cut by the end", { 0xf0, 0x7f, 0x05, 0x02, 0x01, 0x01, 0x31, 0xe2, 0x82, 0xf7 }, true, 1, "1" + replacement + replacement, "", "" },
        { "valid multi-byte text", { 0xf0, 0x7f, 0x05, 0x02, 0x01, 0x01, 0xc3, 0xa9, 0xf7 }, true, 1, juce::String::charToString ((juce::juce_wchar) 0xe9), "", "" },
        { "too short to be MIDI Show Control", { 0xf0, 0x7f, 0x05, 0xf7 }, false, 0, "", "", "" },
        { "other universal sub-id (time code)", { 0xf0, 0x7f, 0x05, 0x01, 0x01, 0x01, 0xf7 }, false, 0, "", "", "" },
        { "non-realtime universal message", { 0xf0, 0x7e, 0x05, 0x02, 0x01, 0x01, 0xf7 }, false, 0, "", "", "" },
        { "a note-on", { 0x90, 0x3c, 0x64 }, false, 0, "", "", "" },
        { "the empty system exclusive", { 0xf0, 0xf7 }, false, 0, "", "", "" },
    };

    for (const auto& c : cases)
    {
        MidiShowControlMessage msc;
        msc.setEnabled (true);
        msc.setAcceptedDeviceId (127);

        // A record that held a GO before must not keep any of it.
        msc.parse (fromBytes ({ 0xf0, 0x7f, 0x05, 0x02, 0x01, 0x01, 0x39, 0x00, 0x39, 0x00, 0x39, 0xf7 }));

        EXPECT_EQ (msc.parse (fromBytes (c.bytes)), c.wellFormed) << c.what;
        EXPECT_EQ (msc.accepts(), c.wellFormed) << c.what;
        EXPECT_EQ (msc.getCommand(), c.command) << c.what;
        EXPECT_EQ (msc.getQNumber(), c.qNumber) << c.what;
        EXPECT_EQ (msc.getQList(), c.qList) << c.what;
        EXPECT_EQ (msc.getQPath(), c.qPath) << c.what;
    }
}

TEST (MidiShowControl, RandomGarbageNeverReadsPastTheMessage)
{
    std::mt19937 random (1234);
    MidiShowControlMessage msc;

    for (int i = 0; i < 20000; ++i)
    {
        // A valid header, then anything: random lengths, bytes and zeros.
        std::vector<juce::uint8> bytes { 0xf0, 0x7f, (juce::uint8) (random() & 0x7f), 0x02, (juce::uint8) (random() & 0x7f), 0x01 };
        const auto extra = (int) (random() % 40);

        for (int k = 0; k < extra; ++k)
            bytes.push_back ((juce::uint8) (random() % 4 == 0 ? 0 : random()));

        // Exact-size heap storage, so that a read past the end would leave it.
        auto message = fromBytes (bytes);
        ASSERT_TRUE (msc.parse (message));
        EXPECT_LE (msc.getQNumber().getNumBytesAsUTF8() + msc.getQList().getNumBytesAsUTF8() + msc.getQPath().getNumBytesAsUTF8(),
                   (size_t) extra * 3);
    }
}

TEST (MidiShowControl, DeviceIdRules)
{
    struct Case
    {
        bool enabled;
        int receiverId, messageId;
        bool accepted;
    };

    const Case cases[] = {
        { true, 127, 5, true },    // the receiver answers every id
        { true, 5, 5, true },
        { true, 5, 6, false },
        { true, 5, 127, true },    // the message is sent to all (all-call)
        { true, 0, 127, true },
        { true, 0, 0, true },
        { false, 127, 5, false },
        { false, 5, 127, false },
    };

    for (const auto& c : cases)
    {
        MidiShowControlMessage msc;
        msc.setEnabled (c.enabled);
        msc.setAcceptedDeviceId (c.receiverId);
        msc.parse (fromBytes ({ 0xf0, 0x7f, (juce::uint8) c.messageId, 0x02, 0x01, 0x01, 0x31, 0xf7 }));
        EXPECT_EQ (msc.accepts(), c.accepted) << c.enabled << " " << c.receiverId << " " << c.messageId;
    }
}
