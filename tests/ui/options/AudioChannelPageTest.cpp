#include "OptionsRig.h"
#include "engine/AudioHardwareProcessor.h"
#include "ui/options/AudioChannelOptionsComp.h"
#include "ui/toolkit/TableEditLabel.h"

// The "Audio Inputs & Outputs" page on the test device (4 in, 4 out) and on
// the suite's JACK server (2 in, 2 out): layout, the "Use" ticks and the
// selection buttons, virtual channels, user labels and the setup files.
namespace
{
const juce::Colour channelPageColour { 0xff3c3c3c };

using List = AudioChannelSelectionList;

juce::Button& button (AudioChannelOptionsComp& page, const juce::String& id)
{
    auto* found = dynamic_cast<juce::Button*> (page.findChildWithID (id));

    if (found == nullptr)
    {
        ADD_FAILURE() << "no button " << id;
        static juce::TextButton none;
        return none;
    }

    return *found;
}

void press (AudioChannelOptionsComp& page, const juce::String& id)
{
    page.buttonClicked (&button (page, id));
}

// The "Use" ticks of a table, row by row.
juce::String ticks (AudioChannelSelectionList& list, bool isInput, AudioCore& core)
{
    juce::String result;

    for (int row = 0; row < list.getChannelModel().getNumRows(); ++row)
        result << ((isInput ? core.isInputChannelActive (row) : core.isOutputChannelActive (row)) ? "1" : "0");

    return result;
}

void clickUse (AudioChannelSelectionList& list, int row)
{
    list.getChannelModel().cellClicked (row, List::useColumn, clickOn (list));
}

juce::String deviceLabel (AudioChannelSelectionList& list, int row)
{
    return list.getChannelModel().getDeviceLabelText (row);
}
} // namespace

// Every child at its place on the page colour; the table columns; the tick of
// an active channel drawn at (6, 5) of its cell.
TEST (AudioChannelPage, LaysOutItsChildrenAndTicksActiveChannels)
{
    OptionsRig rig (OptionsRig::Device::test, 4, 4);
    KS_REQUIRE_DEVICE (rig);
    AudioChannelOptionsComp page (&rig.core());
    EXPECT_EQ (page.getComponentID(), "AudioChannelOptionsComp");
    EXPECT_EQ (page.getNumChildComponents(), 23);
    page.setSize (680, 700);

    const struct
    {
        const char* id;
        juce::Rectangle<int> bounds;
    } places[] = {
        { "inputPatchList", { 8, 69, 660, 195 } },        { "OutputPatchList", { 8, 329, 660, 193 } },
        { "btnEnableAllInputs", { 8, 272, 110, 24 } },    { "btnClearVirtualIn", { 572, 272, 92, 24 } },
        { "btnRemoveVirtualIn", { 456, 272, 112, 24 } },  { "btnAddVirtualInput", { 360, 272, 92, 24 } },
        { "btnDisableSelected", { 238, 272, 115, 24 } },  { "btnClearVirtualOut", { 572, 529, 92, 24 } },
        { "warningLabel", { 4, 6, juce::roundToInt (0.9792 * 680), 42 } }, { "loadChannelsButton", { 403, 594, 120, 24 } },
        { "defaultLabel", { 0, 570, 150, 24 } },          { "SaveDefaultButton", { 8, 594, 130, 24 } },
    };

    for (const auto& p : places)
    {
        auto* child = page.findChildWithID (p.id);
        ASSERT_NE (child, nullptr) << p.id;
        EXPECT_EQ (child->getBounds(), p.bounds) << p.id;
    }

    EXPECT_EQ (button (page, "btnClearVirtualIn").getButtonText(), "Clear Virtual");
    EXPECT_EQ (button (page, "btnClearVirtualIn").getTooltip(), "Remove all virtual inputs");

    for (auto* list : { &page.getInputList(), &page.getOutputList() })
    {
        auto& header = list->getHeader();
        EXPECT_EQ (header.getNumColumns (true), 3);
        EXPECT_EQ (header.getColumnName (1), "Use");
        EXPECT_EQ (header.getColumnWidth (1), 32);
        EXPECT_EQ (header.getColumnName (2), "User Label");
        EXPECT_EQ (header.getColumnWidth (2), 220);
        EXPECT_EQ (header.getColumnName (3), "Device Label");
        EXPECT_EQ (header.getColumnWidth (3), 220);
        EXPECT_FALSE (header.isPopupMenuActive());
    }

    const auto image = ui::paintComponent (page);
    EXPECT_TRUE (ui::pixelIs (image, 670, 300, channelPageColour));

    // The tick's green inside (6, 5, 13, 13) of an active cell, nothing of it
    // left of it nor in an inactive cell.
    rig.core().setInputChannelActive (1, false);
    auto& model = page.getInputList().getChannelModel();
    auto cell = [&] (int row)
    {
        return ui::paintInto (32, 22, [&] (juce::Graphics& g) { model.paintCell (g, row, List::useColumn, 32, 22, false); });
    };

    auto greenIn = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int n = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getAlpha() > 200 && c.getGreen() > 150 && c.getRed() < 120)
                    ++n;

        return n;
    };

    EXPECT_GT (greenIn (cell (0), { 6, 5, 13, 13 }), 10);
    EXPECT_EQ (greenIn (cell (0), { 0, 0, 6, 22 }), 0);
    EXPECT_EQ (greenIn (cell (0), { 19, 0, 13, 22 }), 0);
    EXPECT_EQ (greenIn (cell (1), { 0, 0, 32, 22 }), 0);
}

// Without a device both tables list the virtual channels alone, each named
// "Virtual n" in "Device Label".
TEST (AudioChannelPage, WithoutADeviceOnlyVirtualChannelsAreListed)
{
    OptionsRig rig (OptionsRig::Device::test);
    KS_REQUIRE_DEVICE (rig);
    rig.core().closeAudioDevice();
    ui::pumpMessages (30);
    rig.core().addVirtualInput();
    rig.core().addVirtualInput();
    rig.core().addVirtualOutput();
    rig.core().addVirtualOutput();

    AudioChannelOptionsComp page (&rig.core());

    for (auto* list : { &page.getInputList(), &page.getOutputList() })
    {
        EXPECT_EQ (list->getChannelModel().getNumRows(), 2);
        EXPECT_EQ (list->getNumRows(), 2);
        EXPECT_EQ (deviceLabel (*list, 0), "Virtual 1");
        EXPECT_EQ (deviceLabel (*list, 1), "Virtual 2");
    }
}

// On JACK: "Add Virtual" adds input row 3, "Virtual 3"; "Remove Virtual"
// with none does nothing; "Clear Virtual" takes every virtual input and its
// label.
TEST (AudioChannelPage, VirtualInputsComeAndGoWithTheButtons)
{
    OptionsRig rig (OptionsRig::Device::jack);
    KS_REQUIRE_DEVICE (rig);
    AudioChannelOptionsComp page (&rig.core());
    auto& inputs = page.getInputList();
    ASSERT_EQ (inputs.getNumRows(), 2);

    press (page, "btnRemoveVirtualIn");
    ui::pumpMessages (50);
    EXPECT_EQ (inputs.getNumRows(), 2);
    EXPECT_EQ (rig.core().getNumVirtualInputs(), 0);

    press (page, "btnAddVirtualInput");
    EXPECT_TRUE (ui::pumpUntil ([&] { return inputs.getNumRows() == 3; }));
    EXPECT_EQ (deviceLabel (inputs, 2), "Virtual 3");
    EXPECT_EQ (page.getOutputList().getNumRows(), 2);

    press (page, "btnAddVirtualInput");
    rig.core().setInputLabel (3, "Spare");
    EXPECT_TRUE (ui::pumpUntil ([&] { return inputs.getNumRows() == 4; }));

    press (page, "btnClearVirtualIn");
    EXPECT_TRUE (ui::pumpUntil ([&] { return inputs.getNumRows() == 2; }));
    EXPECT_EQ (rig.core().getNumVirtualInputs(), 0);
    EXPECT_EQ (rig.core().getInputLabels().size(), 2);
    EXPECT_FALSE (rig.core().getInputLabels().contains ("Spare"));
}

// The "Use" column: a set of fewer than two channels is never applied, a
// virtual channel is always on, a click on a selected row's tick gives every
// selected row the opposite of that row, and the selection buttons switch
// device channels only.
TEST (AudioChannelPage, UseTicksFollowTheSelection)
{
    OptionsRig rig (OptionsRig::Device::test, 4, 4);
    KS_REQUIRE_DEVICE (rig);
    AudioChannelOptionsComp page (&rig.core());
    auto& core = rig.core();
    auto& inputs = page.getInputList();
    core.addVirtualInput();
    ui::pumpMessages (50);
    ASSERT_EQ (inputs.getNumRows(), 5);

    // Two active: clicking one of them (selected alone) leaves both on.
    core.setActiveInputChannels (juce::BigInteger (0b0011));
    ASSERT_EQ (ticks (inputs, true, core), "11001");
    inputs.selectRow (0);
    clickUse (inputs, 0);
    EXPECT_EQ (ticks (inputs, true, core), "11001");

    // The virtual row's tick stays, selected or not.
    inputs.selectRow (4);
    clickUse (inputs, 4);
    inputs.deselectAllRows();
    clickUse (inputs, 4);
    EXPECT_EQ (ticks (inputs, true, core), "11001");

    // Rows 0 (on), 2 (off) and 3 (off) selected: a click on row 2's tick
    // switches all three on. Rows 2 and 3 selected: a click on row 3's
    // switches both off.
    inputs.selectRow (0);
    inputs.selectRow (2, false, false);
    inputs.selectRow (3, false, false);
    clickUse (inputs, 2);
    EXPECT_EQ (ticks (inputs, true, core), "11111");
    inputs.selectRow (2);
    inputs.selectRow (3, false, false);
    clickUse (inputs, 3);
    EXPECT_EQ (ticks (inputs, true, core), "11001");

    // A device row and the virtual row selected: "Disable Selected" turns
    // off the device channel only, so a single device channel would remain
    // with the virtual one and the set is refused; with a second device
    // channel still on, only the selected device channel goes.
    core.setActiveInputChannels (juce::BigInteger (0b0111));
    inputs.selectRow (1);
    inputs.selectRow (4, false, false);
    press (page, "btnDisableSelected");
    EXPECT_EQ (ticks (inputs, true, core), "10101");
    EXPECT_EQ (core.getActiveInputChannels(), juce::BigInteger (0b0101));

    inputs.selectRow (0);
    inputs.selectRow (4, false, false);
    press (page, "btnDisableSelected");
    EXPECT_EQ (ticks (inputs, true, core), "10101") << "one device channel would be left";

    inputs.selectRow (1);
    inputs.selectRow (3, false, false);
    inputs.selectRow (4, false, false);
    press (page, "btnEnableSelected");
    EXPECT_EQ (core.getActiveInputChannels(), juce::BigInteger (0b1111));

    // The virtual row adds no channel the device lacks to the set, nor to
    // the count the hardware node and a saved project get.
    EXPECT_EQ (core.getAudioDeviceSetup().inputChannels, juce::BigInteger (0b1111));
    EXPECT_EQ (core.getNumInputs(), 5);

    // The outputs' buttons act on the output table.
    auto& outputs = page.getOutputList();
    ASSERT_EQ (ticks (outputs, false, core), "1100");
    press (page, "btnEnableAllOutputs");
    EXPECT_EQ (ticks (outputs, false, core), "1111");
    outputs.selectRow (0);
    outputs.selectRow (1, false, false);
    press (page, "btnDisableSelectedOutputs");
    EXPECT_EQ (ticks (outputs, false, core), "0011");
}

// A plain click with the pointer on one of two active ticks: the table
// selects the row first, so the one-channel set is refused and both stay on.
TEST (AudioChannelPage, ARealClickOnOneOfTwoTicksLeavesBoth)
{
    KS_REQUIRE_DISPLAY();
    OptionsRig rig (OptionsRig::Device::jack);
    KS_REQUIRE_DEVICE (rig);
    AudioChannelOptionsComp page (&rig.core());
    page.setSize (680, 630);
    ui::TestWindow shown (page);
    auto& inputs = page.getInputList();
    ASSERT_EQ (ticks (inputs, true, rig.core()), "11");

    const auto cell = inputs.localAreaToGlobal (inputs.getCellPosition (List::useColumn, 1, true)).getCentre();
    ui::clickAt (cell.x, cell.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return inputs.isRowSelected (1); }));
    ui::pumpMessages (100);
    EXPECT_EQ (ticks (inputs, true, rig.core()), "11");
}

// A user label is the hardware input node's name for the channel at once;
// the default labels round-trip through "DefaultAudioLabels.xml"; a saved
// setup file is an "AudioChannels" document whose active channels loading
// applies, and a file that is no channel setup changes nothing and says so.
TEST (AudioChannelPage, LabelsAndSetupFilesRoundTrip)
{
    OptionsRig rig (OptionsRig::Device::test, 4, 4);
    KS_REQUIRE_DEVICE (rig);
    auto& core = rig.core();
    juce::StringArray told;
    core.showMessage = [&] (const juce::String& title, const juce::String& message) { told.add (title + ": " + message); };
    AudioChannelOptionsComp page (&core);
    page.setSize (680, 630);
    auto& inputs = page.getInputList();

    auto* cell = dynamic_cast<tableEditLabel*> (inputs.getCellComponent (List::labelColumn, 0));
    ASSERT_NE (cell, nullptr);
    cell->setText ("Kick", juce::sendNotificationSync);
    EXPECT_EQ (core.getRouter()->getHardwareInputChannelName (0), "Kick");
    EXPECT_EQ (core.getActiveInputName (0), "Kick");

    press (page, "SaveDefaultButton");
    const auto labelsFile = getSettingsFolderFile ("DefaultAudioLabels.xml");
    ASSERT_TRUE (labelsFile.existsAsFile());
    EXPECT_EQ (ui::runTool ({ "xmllint", "--xpath", "string(//InputLabels/label[1])", labelsFile.getFullPathName() }).trim(), "Kick");

    core.setInputLabel (0, "Snare");
    press (page, "RestoreDefaultButton");
    EXPECT_EQ (core.getChannelName (0, true), "Kick");
    EXPECT_EQ (dynamic_cast<tableEditLabel*> (inputs.getCellComponent (List::labelColumn, 0))->getText(), "Kick");

    // Save setup to file with inputs 1 to 3 on, switch all on, load it back.
    const auto folder = juce::File::createTempFile ("channels");
    folder.createDirectory();
    const auto setupFile = folder.getChildFile ("stage.xml");
    const auto saved = ProjectDialogs::chooseFileToSave;
    const auto opened = ProjectDialogs::chooseFileToOpen;
    juce::StringArray titles;
    ProjectDialogs::chooseFileToSave = [&] (const juce::String& title, const juce::File&, const juce::String& pattern)
    {
        titles.add (title + " " + pattern);
        return setupFile;
    };

    core.setActiveInputChannels (juce::BigInteger (0b0111));
    press (page, "saveChannelsButton");
    ASSERT_TRUE (setupFile.existsAsFile());
    EXPECT_EQ (ui::runTool ({ "xmllint", "--xpath", "name(/*)", setupFile.getFullPathName() }).trim(), "AudioChannels");
    EXPECT_EQ (ui::runTool ({ "xmllint", "--xpath", "count(//AudioInputs/InputChannel)", setupFile.getFullPathName() }).trim(), "3");

    press (page, "btnEnableAllInputs");
    ASSERT_EQ (ticks (inputs, true, core), "1111");

    auto toOpen = setupFile;
    ProjectDialogs::chooseFileToOpen = [&] (const juce::String& title, const juce::File&, const juce::String& pattern)
    {
        titles.add (title + " " + pattern);
        return toOpen;
    };

    press (page, "loadChannelsButton");
    EXPECT_TRUE (ui::pumpUntil ([&] { return ticks (inputs, true, core) == "1110"; })) << ticks (inputs, true, core).toStdString();
    EXPECT_TRUE (told.isEmpty()) << told.joinIntoString ("\n");

    // A file that is no channel setup: nothing changes, the user is told.
    toOpen = labelsFile;
    press (page, "btnEnableAllInputs");
    press (page, "loadChannelsButton");
    ui::pumpMessages (50);
    EXPECT_EQ (ticks (inputs, true, core), "1111");
    EXPECT_EQ (core.getChannelName (0, true), "Kick");
    ASSERT_EQ (told.size(), 1);
    EXPECT_TRUE (told[0].startsWith ("Load setup from file: DefaultAudioLabels.xml is not a channel setup")) << told[0];

    // A cancelled chooser does nothing.
    toOpen = juce::File();
    press (page, "loadChannelsButton");
    EXPECT_EQ (ticks (inputs, true, core), "1111");

    EXPECT_EQ (titles, juce::StringArray ({ "Save Audio Channels Settings *.xml", "Load Audio Channels Settings *.xml",
                                            "Load Audio Channels Settings *.xml", "Load Audio Channels Settings *.xml" }));
    ProjectDialogs::chooseFileToSave = saved;
    ProjectDialogs::chooseFileToOpen = opened;
    folder.deleteRecursively();
}
