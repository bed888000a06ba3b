#include "OptionsRig.h"
#include "engine/mididevices/MidiInputDevice.h"
#include "support/ChangeCount.h"
#include "ui/options/MidiOptionsComponent.h"
#include "ui/toolkit/TableEditLabel.h"

// The "MIDI Devices" page and its two device tables, on the suite's
// in-process MIDI ports (inputs "Keys" and "Pads", output "Synth").
namespace
{
using Model = MidiDeviceTableModel;
using Items = std::vector<std::pair<juce::String, int>>;

// The ports are in place before the page below is built on the handler.
struct MidiPortsRig : OptionsRig
{
    MidiPortsRig() : OptionsRig (Device::test)
    {
        auto& ports = useTestMidiPorts();
        ports.addInput ("Keys");
        ports.addInput ("Pads");
        ports.addOutput ("Synth");
    }
};

struct MidiPageRig : MidiPortsRig
{
    juce::Button& button (const juce::String& id)
    {
        auto* found = dynamic_cast<juce::Button*> (page.findChildWithID (id));
        EXPECT_NE (found, nullptr) << id;
        static juce::TextButton none;
        return found != nullptr ? *found : none;
    }

    void press (const juce::String& id) { page.buttonClicked (&button (id)); }

    MidiInputDeviceList& inputs() const { return *midi().getInputDeviceList(); }
    MidiOutputDeviceList& outputs() const { return *midi().getOutputDeviceList(); }

    // Every device as the tables show it: id, label, port, thru, use.
    juce::StringArray describeDevices() const
    {
        juce::StringArray rows;

        for (auto& d : inputs())
            rows.add ("in " + juce::String (d->getDeviceId()) + " " + d->getUserLabel() + " | " + d->getHardwareName() + " | "
                      + d->getThruDeviceText() + " | " + (d->isEnabled() ? "on" : "off"));

        for (auto& d : outputs())
            rows.add ("out " + juce::String (d->getDeviceId()) + " " + d->getUserLabel() + " | " + d->getHardwareName() + " | "
                      + (d->isEnabled() ? "on" : "off"));

        return rows;
    }

    MidiOptionsComponent page { core().getMidiHandler() };
};

tableEditLabel* labelCell (juce::TableListBox& table, int row)
{
    return dynamic_cast<tableEditLabel*> (table.getCellComponent (Model::labelColumn, row));
}
} // namespace

// The page's colour, children and columns; the add button twice on a setup
// without inputs gives two enabled "New Input Device" rows with ids 10 and
// 11; the remove button without a selected row does nothing.
TEST (MidiDevicesPage, LaysOutItsTablesAndAddsAndRemovesDevices)
{
    MidiPageRig rig;
    KS_REQUIRE_DEVICE (rig);
    auto& page = rig.page;
    page.setSize (680, 700);

    EXPECT_EQ (rig.button ("buttonAddInputDevice").getBounds(), juce::Rectangle<int> (9, 223, 21, 21));
    EXPECT_EQ (rig.button ("buttonRemoveInputDevice").getBounds(), juce::Rectangle<int> (36, 223, 21, 21));
    EXPECT_EQ (rig.button ("buttonAddOutputDevice").getBounds(), juce::Rectangle<int> (9, 463, 21, 21));
    EXPECT_EQ (rig.button ("buttonRemoveOutputDevice").getBounds(), juce::Rectangle<int> (37, 463, 21, 21));
    EXPECT_EQ (rig.button ("RestoreDefaultButton").getBounds(), juce::Rectangle<int> (4, 506, 109, 24));
    EXPECT_EQ (rig.button ("SaveDefaultButton").getButtonText(), "Use As Default");
    EXPECT_EQ (rig.button ("buttonAddInputDevice").getTooltip(), "Add a new input device");
    EXPECT_EQ (page.getInputTable().getBounds(), juce::Rectangle<int> (10, 29, 660, 187));
    EXPECT_EQ (page.getOutputTable().getBounds(), juce::Rectangle<int> (9, 296, 660, 160));
    EXPECT_EQ (page.getInputTable().getComponentID(), "inputPatchList");

    auto& in = page.getInputTable().getHeader();
    auto& out = page.getOutputTable().getHeader();
    EXPECT_EQ (in.getNumColumns (true), 4);
    EXPECT_EQ (out.getNumColumns (true), 3);

    const struct
    {
        juce::TableHeaderComponent& header;
        int id;
        const char* name;
        int width;
    } columns[] = {
        { in, 1, "Use", 30 },          { in, 2, "User Label", 155 }, { in, 3, "Hardware Device", 155 },
        { in, 4, "MIDI Thru / Direct Out", 155 }, { out, 1, "Use", 30 }, { out, 3, "Hardware Device", 155 },
    };

    for (const auto& c : columns)
    {
        EXPECT_EQ (c.header.getColumnName (c.id), c.name);
        EXPECT_EQ (c.header.getColumnWidth (c.id), c.width) << c.name;
    }

    // Dragged narrower: an output's "Use" keeps 60 px, an input's may go to 30.
    out.setColumnWidth (1, 40);
    in.setColumnWidth (1, 10);
    EXPECT_EQ (out.getColumnWidth (1), 60);
    EXPECT_EQ (in.getColumnWidth (1), 30);
    EXPECT_FALSE (in.isPopupMenuActive());
    EXPECT_FALSE (out.isPopupMenuActive());

    const auto image = ui::paintComponent (page);
    EXPECT_TRUE (ui::pixelIs (image, 400, 230, juce::Colour (0xff4a4a4a)));
    EXPECT_TRUE (ui::pixelIs (image, 13, 229, juce::Colour (0xff2e8b3a), 30)) << "the green disc of the add button";

    ASSERT_EQ (rig.inputs().getNumDevices(), 0);
    rig.press ("buttonAddInputDevice");
    rig.press ("buttonAddInputDevice");
    EXPECT_EQ (page.getInputTable().getNumRows(), 2);
    EXPECT_EQ (rig.describeDevices(), juce::StringArray ({ "in 10 New Input Device | No Device | Not Connected | on",
                                                           "in 11 New Input Device | No Device | Not Connected | on" }));

    page.getInputTable().deselectAllRows();
    rig.press ("buttonRemoveInputDevice");
    EXPECT_EQ (rig.inputs().getNumDevices(), 2);

    page.getInputTable().selectRow (0);
    rig.press ("buttonRemoveInputDevice");
    EXPECT_EQ (page.getInputTable().getNumRows(), 1);
    EXPECT_EQ (rig.inputs().getDevice (0)->getDeviceId(), 11);

    rig.press ("buttonAddOutputDevice");
    EXPECT_EQ (rig.describeDevices()[1], "out 64 New Output Device | No Device | on");
    page.getOutputTable().selectRow (0);
    rig.press ("buttonRemoveOutputDevice");
    EXPECT_EQ (rig.outputs().getNumDevices(), 0);
}

// "Use As Default" stores the setup; after changes, "Load Default" and OK
// bring back exactly what was stored, ports by name; Cancel changes nothing.
TEST (MidiDevicesPage, LoadDefaultRestoresTheStoredSetupAfterTheWarning)
{
    MidiPageRig rig;
    KS_REQUIRE_DEVICE (rig);
    auto& midi = rig.midi();
    midi.createOutputDevice (0, 64, {}, true);
    midi.createInputDevice (0, 10, {}, true);
    auto drums = midi.createInputDevice (1, 11, "Drums", false);
    drums->setThruDevice (rig.outputs().getDevice (0), false);
    rig.page.getInputTable().updateContent();
    const auto stored = rig.describeDevices();
    ASSERT_EQ (stored, juce::StringArray ({ "in 10 Keys | Keys | Not Connected | on", "in 11 Drums | Pads | Synth | off",
                                            "out 64 Synth | Synth | on" }));

    rig.press ("SaveDefaultButton");
    const auto file = MidiHandler::getSettingsFile ("DefaultMidiDeviceSetup.xml");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (ui::runTool ({ "xmllint", "--xpath", "string(//InputDevice[2]/@ThruDeviceId)", file.getFullPathName() }).trim(), "64");

    // Changes: a rename, a port closed, the thru cleared, "Use" flipped, one
    // device more.
    auto& inputModel = rig.page.getInputModel();
    drums->setUserLabel ("Perc");
    inputModel.handlePortMenuResult (0, 1);
    inputModel.handleThruMenuResult (1, -1);
    drums->setEnabled (true);
    rig.press ("buttonAddInputDevice");
    const auto changed = rig.describeDevices();
    ASSERT_NE (changed, stored);

    juce::StringArray asked;
    const auto savedConfirm = ProjectDialogs::confirmWarning;
    bool answer = false;
    ProjectDialogs::confirmWarning = [&] (const juce::String& title, const juce::String& message)
    {
        asked.add (title + "|" + message);
        return answer;
    };

    rig.press ("RestoreDefaultButton");
    EXPECT_EQ (rig.describeDevices(), changed) << "Cancel";

    answer = true;
    rig.press ("RestoreDefaultButton");
    EXPECT_EQ (rig.describeDevices(), stored);
    EXPECT_EQ (rig.page.getInputTable().getNumRows(), 2);
    EXPECT_EQ (rig.page.getOutputTable().getNumRows(), 1);

    ProjectDialogs::confirmWarning = savedConfirm;
    const juce::String question = "Load Default Midi Devices|Loading the default midi devices will clear all midi routing in the current project\n"
                                  "Are you sure you want to reset the patch and load the default devices?";
    ASSERT_EQ (asked.size(), 2);
    EXPECT_EQ (asked[0], question);
    EXPECT_EQ (asked[1], question);
}

// The cells: a row's port menu offers "No Device" and the ports no other
// input uses, and the choice opens that port; the thru menu offers "Not
// Connected" and the enabled outputs, an unlabelled one too; "Use" and an
// output's rename send a change message, an input's rename does not.
TEST (MidiDevicesPage, CellMenusAndEditsActOnTheDevices)
{
    MidiPageRig rig;
    KS_REQUIRE_DEVICE (rig);
    auto& midi = rig.midi();
    rig.midiPorts->addOutput ("Dead", false);
    auto keys = midi.createInputDevice (0, 10, {}, true);
    auto spare = midi.createInputDevice (MidiDeviceProcessor::noPort, 11, "Spare", true);
    midi.createOutputDevice (0, 64, {}, true);
    midi.createOutputDevice (1, 65, {}, true);        // fails to open: no label
    midi.createOutputDevice (MidiDeviceProcessor::noPort, 66, "Off", false);
    auto& page = rig.page;
    page.setSize (680, 700);
    page.getInputTable().updateContent();
    page.getOutputTable().updateContent();
    auto& inputModel = page.getInputModel();

    // A menu of a program that has no window in front closes at once, as if
    // dismissed: the page is shown as the user sees it.
    ui::TestWindow shown (page);
    auto& outputModel = page.getOutputModel();

    EXPECT_EQ (itemsOf (inputModel.createPortMenu (0)), (Items { { "No Device", 1 }, { "Keys", 2 }, { "Pads", 3 } }));
    EXPECT_EQ (itemsOf (inputModel.createPortMenu (1)), (Items { { "No Device", 1 }, { "Pads", 3 } }));
    EXPECT_EQ (itemsOf (outputModel.createPortMenu (2)), (Items { { "No Device", 1 }, { "Dead", 3 } }));

    // Chosen through the cell: the menu runs over the clicked cell.
    answerMenu (3);
    inputModel.cellClicked (1, Model::hardwareColumn, clickOn (page.getInputTable()));
    EXPECT_EQ (spare->getHardwareName(), "Pads");
    EXPECT_EQ (rig.midiPorts->getNumOpenInputs ("Pads"), 1);
    answerMenu (0);
    inputModel.cellClicked (1, Model::hardwareColumn, clickOn (page.getInputTable()));
    EXPECT_EQ (spare->getHardwareName(), "Pads") << "dismissed";
    inputModel.handlePortMenuResult (0, 1);
    EXPECT_EQ (keys->getHardwareName(), "No Device");
    EXPECT_EQ (keys->getUserLabel(), "Keys");
    EXPECT_EQ (rig.midiPorts->getNumOpenInputs ("Keys"), 0);

    EXPECT_EQ (itemsOf (inputModel.createThruMenu()), (Items { { "Not Connected", -1 }, { "Synth", 64 }, { "", 65 } }));
    answerMenu (64);
    inputModel.cellClicked (0, Model::thruColumn, clickOn (page.getInputTable()));
    EXPECT_EQ (keys->getThruDeviceText(), "Synth");
    answerMenu (0);
    inputModel.cellClicked (0, Model::thruColumn, clickOn (page.getInputTable()));
    EXPECT_EQ (keys->getThruDeviceText(), "Synth") << "dismissed";
    answerMenu (-1);
    inputModel.cellClicked (0, Model::thruColumn, clickOn (page.getInputTable()));
    EXPECT_EQ (keys->getThruDeviceText(), "Not Connected");

    ChangeCount inputMessages (rig.inputs());
    ChangeCount outputMessages (rig.outputs());
    ChangeCount handlerMessages (midi);
    inputModel.cellClicked (1, Model::useColumn, clickOn (page.getInputTable()));
    EXPECT_FALSE (spare->isEnabled());
    EXPECT_EQ (inputMessages.take(), 1);
    outputModel.cellClicked (0, Model::useColumn, clickOn (page.getOutputTable()));
    EXPECT_FALSE (rig.outputs().getDevice (0)->isEnabled());
    EXPECT_EQ (outputMessages.take(), 1);
    EXPECT_TRUE (ui::pumpUntil ([&] { return handlerMessages.take() > 0; })) << "the handler relays them";

    auto* inputLabel = labelCell (page.getInputTable(), 0);
    auto* outputLabel = labelCell (page.getOutputTable(), 2);
    ASSERT_NE (inputLabel, nullptr);
    ASSERT_NE (outputLabel, nullptr);
    EXPECT_EQ (inputLabel->getText(), "Keys");
    inputLabel->setText ("Upper", juce::sendNotificationSync);
    EXPECT_EQ (keys->getUserLabel(), "Upper");
    EXPECT_EQ (inputMessages.take(), 0);
    outputLabel->setText ("Monitor", juce::sendNotificationSync);
    EXPECT_EQ (rig.outputs().getDevice (2)->getUserLabel(), "Monitor");
    EXPECT_EQ (outputMessages.take(), 1);

    // Cells outside the list draw nothing and click nothing.
    inputModel.cellClicked (7, Model::useColumn, clickOn (page.getInputTable()));
    inputModel.handlePortMenuResult (7, 2);
    EXPECT_EQ (inputMessages.take(), 0);
}

// With the pointer: a click on a row's "Hardware Device" cell opens the port
// menu there, and one on its thru cell the thru menu; the items chosen apply.
TEST (MidiDevicesPage, RealClicksOpenTheCellMenus)
{
    KS_REQUIRE_DISPLAY();
    MidiPageRig rig;
    KS_REQUIRE_DEVICE (rig);
    auto keys = rig.midi().createInputDevice (MidiDeviceProcessor::noPort, 10, "Keys", true);
    rig.midi().createOutputDevice (0, 64, {}, true);
    auto& page = rig.page;
    page.setSize (680, 560);
    page.getInputTable().updateContent();
    ui::TestWindow shown (page);
    auto& table = page.getInputTable();

    auto clickCell = [&] (int columnId, int itemToChoose) -> juce::Rectangle<int>
    {
        juce::Rectangle<int> menuArea;
        ui::whenModal ([&, itemToChoose] (juce::Component& menu)
        {
            menuArea = menu.getScreenBounds();
            menu.exitModalState (itemToChoose);
        });
        const auto cell = table.localAreaToGlobal (table.getCellPosition (columnId, 0, true));
        ui::clickAt (cell.getCentreX(), cell.getCentreY());
        EXPECT_TRUE (ui::pumpUntil ([&] { return ! menuArea.isEmpty(); }, 10000));
        ui::pumpMessages (100);
        EXPECT_LE (std::abs (menuArea.getX() - cell.getX()), cell.getWidth()) << menuArea.toString() << " for " << cell.toString();
        return cell;
    };

    clickCell (Model::hardwareColumn, 3);
    EXPECT_EQ (keys->getHardwareName(), "Pads");
    clickCell (Model::thruColumn, 64);
    EXPECT_EQ (keys->getThruDeviceText(), "Synth");
}
