#include "MidiSendPageRig.h"

namespace
{
struct PatchPage
{
    explicit PatchPage (MidiSendPageRig& r) : rig (r), page (r.cue, &r.data()) {}

    // The format chosen in the page's combo, as a user does.
    void chooseFormat (int index)
    {
        page.comboCommandType.setSelectedItemIndex (index, juce::sendNotificationSync);
        ui::pumpMessages (30);
    }

    // Waits until the cue holds these messages.
    ::testing::AssertionResult holds (const juce::StringArray& expected)
    {
        if (runMessagesUntil ([&] { return messagesOf (*rig.cue) == expected; }, 3000))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "the cue holds " << messagesOf (*rig.cue).joinIntoString (" | ")
                                             << ", not " << expected.joinIntoString (" | ");
    }

    MidiSendPageRig& rig;
    MidiSendCueEditor page;
};
} // namespace

// A cue whose message is a note on channel 3, switched to the patch format,
// shows bank 0 / 0, program 1 on channel 3 and holds exactly that.
TEST (PatchBankEditor, ShowsAndWritesBankAndProgramOnTheMessagesChannel)
{
    MidiSendPageRig rig;
    rig.cue->setMidiMessage (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100));
    PatchPage p (rig);
    auto& editor = p.page.patchBankEditor;

    p.chooseFormat (2);
    EXPECT_TRUE (editor.isVisible());
    EXPECT_FALSE (p.page.messageEditor.isVisible() || p.page.midiDataEditor.isVisible());
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (208, 5, 300, 150));
    EXPECT_EQ (editor.sliderMSB.getWidth(), 140);
    EXPECT_EQ (editor.sliderLSB.getWidth(), 140);
    EXPECT_EQ (editor.sliderMSB.getValue(), 0.0);
    EXPECT_EQ (editor.sliderLSB.getValue(), 0.0);
    EXPECT_EQ (editor.sliderPRG.getValue(), 1.0);
    EXPECT_EQ (editor.comboCh.getText(), "3");
    EXPECT_TRUE (p.holds ({ "b2 00 00", "b2 20 00", "c2 01" }));
    KestrumLook look;
    p.page.setLookAndFeel (&look);
    const auto image = paintOnPanel (p.page);
    p.page.setLookAndFeel (nullptr);
    ui::saveImage (image, "cue-page-patch-bank-editor.png");
    EXPECT_GE (ui::strongestContrast (image, editor.getBounds(), UiColours::panelBackground), 4.5);

    for (auto* label : { &editor.programLabel, &editor.channelLabel, &editor.bankLabel, &editor.subBankLabel })
        EXPECT_TRUE (ui::labelTextFits (*label)) << label->getText();

    // Only the LSB moved: all three are written again, the program included
    // (put out of step here behind the editor's back).
    rig.cue->setExtraMessage (new juce::MidiMessage (juce::MidiMessage::programChange (3, 9)), 1);
    editor.sliderLSB.setValue (3, juce::sendNotificationSync);
    EXPECT_TRUE (p.holds ({ "b2 00 00", "b2 20 03", "c2 01" }));

    // Program bytes as shown, the whole range, with no wrap; a new channel
    // moves all three.
    const struct
    {
        juce::Slider* slider;
        double value;
        const char* program;
        const char* msb;
    } moves[] = {
        { &editor.sliderPRG, 0, "c2 00", "b2 00 00" },
        { &editor.sliderPRG, 127, "c2 7f", "b2 00 00" },
        { &editor.sliderPRG, 128, "c2 7f", "b2 00 00" }, // the slider stops at 127
        { &editor.sliderMSB, 127, "c2 7f", "b2 00 7f" },
    };

    for (const auto& m : moves)
    {
        m.slider->setValue (m.value, juce::sendNotificationSync);
        EXPECT_TRUE (p.holds ({ m.msb, "b2 20 03", m.program })) << m.value;
    }

    EXPECT_EQ (editor.sliderPRG.getValue(), 127.0) << "shown as the byte sent";
    editor.comboCh.setSelectedId (16, juce::sendNotificationSync);
    EXPECT_TRUE (p.holds ({ "bf 00 7f", "bf 20 03", "cf 7f" }));
}

// The three messages leave through the chosen output at GO, in their order.
TEST (PatchBankEditor, GoSendsBankCoarseBankFineAndProgramInThatOrder)
{
    MidiSendPageRig rig;
    PatchPage p (rig);
    p.page.outputChosen (rig.stageId());
    p.chooseFormat (2);
    auto& editor = p.page.patchBankEditor;
    editor.comboCh.setSelectedId (5, juce::sendNotificationSync);
    editor.sliderMSB.setValue (2, juce::sendNotificationSync);
    editor.sliderLSB.setValue (4, juce::sendNotificationSync);
    editor.sliderPRG.setValue (0, juce::sendNotificationSync);
    ASSERT_TRUE (p.holds ({ "b4 00 02", "b4 20 04", "c4 00" }));

    ASSERT_TRUE (rig.goUntilStageHears (3));
    juce::StringArray sent;

    for (const auto& s : rig.ports->getSent ("Stage"))
        sent.add (hexOf (&s.message));

    EXPECT_EQ (sent, juce::StringArray ({ "b4 00 02", "b4 20 04", "c4 00" }));
}

// Leaving the patch format drops the bank fine and program messages; coming
// back writes the patch the editor shows.
TEST (PatchBankEditor, OtherFormatsDropTheExtraMessages)
{
    for (const int otherFormat : { 0, 1 })
    {
        MidiSendPageRig rig;
        rig.cue->setMidiMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
        PatchPage p (rig);
        p.chooseFormat (2);
        ASSERT_TRUE (p.holds ({ "b0 00 00", "b0 20 00", "c0 01" })) << "channel 1 is written too";
        p.chooseFormat (otherFormat);
        EXPECT_EQ (rig.cue->getMessageFormat(), otherFormat);
        EXPECT_EQ (rig.cue->getNumExtraMessages(), 0) << otherFormat;
        EXPECT_FALSE (p.page.patchBankEditor.isVisible());

        // A late channel notification of the hidden editor writes nothing.
        p.page.patchBankEditor.comboCh.setSelectedId (7, juce::sendNotificationSync);
        EXPECT_EQ (messagesOf (*rig.cue), juce::StringArray ("b0 00 00")) << otherFormat;
    }
}
