#include "ProcessorCuePagesRig.h"
#include "cues/processors/ProcessorStateCues.h"
#include "ui/cues/pages/processors/MidiMuteCueEditor.h"

// The MIDI mute cue page over plug-ins and chains of the VST3 test plug-ins:
// the rows, their three looks cycled by real clicks, "Mute All" and
// "Clear All", and the legend.
namespace
{
const juce::Colour pink (0xffff097a), green (0xff99eb3f);

// The colour in the middle of a row's left margin, as the list paints it.
juce::Colour rowColour (MidiMuteCueEditor& page, int row)
{
    const auto image = ui::paintInto (200, 20, [&] (juce::Graphics& g) { page.paintListBoxItem (row, g, 200, 20, true); });
    return image.getPixelAt (1, 10);
}
} // namespace

TEST (MidiMuteCuePage, RowsCycleThroughTheirThreeLooksAndTheButtonsActOnEveryRow)
{
    KS_REQUIRE_DISPLAY();
    ProcessorCuePagesRig rig;
    auto* lead = rig.addFreePlugin ("Lead", testplugins::Kind::midi);
    auto chain = rig.makeChain ("Band");
    auto* inner = rig.addPlugin (*chain, testplugins::Kind::gain, "Inner");
    ASSERT_TRUE (lead != nullptr && inner != nullptr);

    MidiMuteCue cue;
    cue.setMuteState (987654, true, false); // a processor that is gone
    MidiMuteCueEditor page (&cue, &rig.data());
    ui::TestWindow window (page);
    EXPECT_EQ (namedIn<juce::Button> (page, "btnClear").getBounds(), juce::Rectangle<int> (418, 0, 86, 24));
    EXPECT_EQ (namedIn<juce::Button> (page, "btnAll").getBounds(), juce::Rectangle<int> (511, 0, 86, 24));
    EXPECT_EQ (page.getListBox().getBounds(), juce::Rectangle<int> (0, 30, 600, 370));
    EXPECT_EQ (namedIn<juce::Button> (page, "btnClear").getTooltip(), "Leave every processor's MIDI mute as it is");

    // The plug-ins, those in chains too, then the chains.
    ASSERT_EQ (page.getNumRows(), 3);
    const int ids[] = { lead->getProcessorId(), inner->getProcessorId(), chain->getProcessorId() };

    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE (rowColour (page, row).isTransparent()) << row;

    // Clicks cycle the chain's row: muted, not muted, left alone.
    auto& list = page.getListBox();
    const auto rowArea = list.getRowPosition (2, false);
    const auto at = list.localPointToGlobal (rowArea.getCentre());
    const std::pair<juce::Colour, juce::String> cycle[] = { { pink, "muted" }, { green, "not muted" }, { {}, "left alone" } };

    for (const auto& [colour, state] : cycle)
    {
        rig.saveProject();
        ui::clickAt (at.x, at.y);
        ASSERT_TRUE (ui::pumpUntil ([&] { return rowColour (page, 2) == colour; })) << state;
        EXPECT_EQ (cue.isProcessorMuted (ids[2]), ! colour.isTransparent()) << state;
        EXPECT_TRUE (rig.project().hasUnsavedChanges()) << state;
    }

    rig.saveProject();
    namedIn<juce::Button> (page, "btnAll").triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return cue.getMuteState (ids[2]); }));
    rig.settle();
    EXPECT_TRUE (rig.project().hasUnsavedChanges());

    for (int row = 0; row < 3; ++row)
    {
        EXPECT_TRUE (cue.getMuteState (ids[row])) << row;
        EXPECT_EQ (rowColour (page, row), pink) << row;
    }

    // "Clear All" leaves every processor alone, the gone one included.
    rig.saveProject();
    namedIn<juce::Button> (page, "btnClear").triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! cue.isProcessorMuted (ids[0]); }));
    EXPECT_TRUE (rig.project().hasUnsavedChanges());
    EXPECT_FALSE (cue.isProcessorMuted (987654));

    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE (rowColour (page, row).isTransparent()) << row;

    const auto image = ui::paintComponent (page);
    EXPECT_TRUE (ui::coloursMatch (image.getPixelAt (61, 12), juce::Colour (0xffff005c)));
    EXPECT_TRUE (ui::coloursMatch (image.getPixelAt (178, 12), juce::Colour (0xff86ed56)));
}

TEST (MidiMuteCuePage, AProjectWithoutProcessorsHasNoRows)
{
    ProcessorCuePagesRig rig;
    MidiMuteCue cue;
    MidiMuteCueEditor page (&cue, &rig.data());
    EXPECT_EQ (page.getNumRows(), 0);
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
}
