/*
 * Checks the list of controller maps against a real manager: its layout and painted rows, the
 * buttons that edit the maps, and the two buttons that run program commands. The tests fill a
 * rig's manager with named maps, act on the list, then compare the manager's state with what the
 * list shows. Stubs stand in for the user, with the rig's answer field for the remove question and
 * ControllerDialogs::askName for names. Button clicks and the manager's changes arrive as
 * messages, so the message loop is pumped before results are read.
 */
#include "../ControllerEditorRig.h"
#include "app/main/AppServices.h"
#include "ui/controllers/map/ControllerMapListComp.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
// Joins the names in the manager's order, so one string comparison checks the count, order and
// spelling of the maps together.
juce::String mapNames (ControllerManager& manager)
{
    juce::StringArray names;

    for (int i = 0; i < manager.getNumMaps(); ++i)
        names.add (manager.getMap (i)->getName());

    return names.joinIntoString (", ");
}

// The rig's maps: A (active), B, C.
void makeMaps (ControllerEditorRig& rig)
{
    rig.manager().getMap (0)->setName ("A");
    rig.manager().addNewMap()->setName ("B");
    rig.manager().addNewMap()->setName ("C");
}
} // namespace

TEST (ControllerMapListComp, ShowsTheMapsWithTheActiveOneHighlighted)
{
    ControllerEditorRig rig;
    makeMaps (rig);
    rig.manager().setActiveMap (rig.manager().getMap (1));
    ControllerMapListComp list (&rig.manager());
    EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (0, 0, 300, 340));
    EXPECT_EQ (list.listBox.getBounds(), juce::Rectangle<int> (2, 25, 296, 277));
    EXPECT_EQ (list.buttonBar.getBounds(), juce::Rectangle<int> (2, 305, 296, 32));
    EXPECT_EQ (list.getNumRows(), 3);

    const auto image = ui::paintComponent (list);
    const int rowHeight = list.listBox.getRowHeight();
    EXPECT_TRUE (ui::pixelIs (image, 1, 100, juce::Colour (0xff454545)));
    // The middle of row 1, B: the list box starts at y 25, one row height leads to row 1 and half
    // a height more to its centre.
    EXPECT_TRUE (ui::pixelIs (image, 290, 25 + rowHeight + rowHeight / 2, UiColours::buttonOn));
    EXPECT_GE (ui::strongestContrast (image, { 5, 25 + rowHeight + 2, 60, rowHeight - 4 }, UiColours::buttonOn), 4.5);
    EXPECT_FALSE (ui::pixelIs (image, 290, 25 + rowHeight / 2, UiColours::buttonOn));

    // A double click activates, and the row follows the manager's message.
    list.listBoxItemDoubleClicked (2, leftClick ({}));
    EXPECT_EQ (rig.manager().getActiveMap(), rig.manager().getMap (2));
    ui::pumpMessages (30);
    const auto after = ui::paintComponent (list);
    EXPECT_TRUE (ui::pixelIs (after, 290, 25 + 2 * rowHeight + rowHeight / 2, UiColours::buttonOn));
}

// Each button against the manager: what it does to the list and to the
// active map, with a row selected or none.
TEST (ControllerMapListComp, ButtonsEditTheMaps)
{
    const struct
    {
        const char* name;
        const char* button;
        // Indexes into A, B, C; -1 leaves no row selected. With active 1 and selected 2, B is
        // active while rename, duplicate and delete act on C.
        int active, selected;
        bool answer;
        const char* maps;
        const char* activeAfter;
        const char* asked;
    } cases[] = {
        { "create", "createbutton", 1, -1, true, "A, B, C, Controller Map 4", "B", "" },
        { "rename", "renameButton", 1, 2, true, "A, B, Show", "B", "" },
        { "rename without a row", "renameButton", 1, -1, true, "A, B, C", "B", "" },
        { "duplicate", "duplicateButton", 1, 2, true, "A, B, C, C Copy", "B", "" },
        { "delete another", "deleteButton", 1, 2, true, "A, B", "B", "Remove Controller Map ?" },
        { "delete the active", "deleteButton", 1, 1, true, "A, C", "A", "Remove Controller Map ?" },
        { "delete answered No", "deleteButton", 1, 1, false, "A, B, C", "B", "Remove Controller Map ?" },
        { "delete without a row", "deleteButton", 1, -1, true, "A, B, C", "B", "" },
    };

    for (const auto& c : cases)
    {
        // A new rig for each case keeps the indexes in the table true: 0 is A, 1 is B and 2 is C.
        ControllerEditorRig rig;
        makeMaps (rig);
        rig.manager().setActiveMap (rig.manager().getMap (c.active));
        rig.answer = c.answer;
        juce::StringArray renames;
        ControllerDialogs::askName = [&renames] (const juce::String& title, const juce::String&, juce::String& name) {
            // Records the name offered before it is overwritten, so the check below can tell that
            // the dialog proposes the selected map's name.
            renames.add (title + ": " + name);
            name = "Show";
            return true;
        };

        ControllerMapListComp list (&rig.manager());
        list.listBox.selectRow (c.selected);
        // Marked only after the maps are set up, so projectChanged tells what the button did and
        // not what the preparation did.
        rig.markSaved();

        auto* button = ui::findButton (list, c.button);
        ASSERT_NE (button, nullptr) << c.name;
        button->triggerClick();
        ui::pumpMessages (30);

        EXPECT_EQ (mapNames (rig.manager()), c.maps) << c.name;
        EXPECT_EQ (rig.manager().getActiveMapName(), c.activeAfter) << c.name;
        EXPECT_EQ (rig.questions.joinIntoString (", "), c.asked) << c.name;
        EXPECT_EQ (list.getNumRows(), rig.manager().getNumMaps()) << c.name;
        // The cases that change anything change the names too, so names other than A, B, C must go
        // with a changed project, and a No or a missing row with an unchanged one.
        EXPECT_EQ (rig.projectChanged(), mapNames (rig.manager()) != "A, B, C") << c.name;

        if (juce::String (c.button) == "renameButton" && c.selected >= 0)
        {
            // B is active here, so offering C shows that rename follows the selected row and not
            // the active map.
            EXPECT_EQ (renames.joinIntoString (", "), "Rename Controller Map: C");
        }
    }

    // The last map stays.
    ControllerEditorRig rig;
    ControllerMapListComp list (&rig.manager());
    list.listBox.selectRow (0);
    // A fresh rig has a single map, and deleting it must be refused even with its row selected.
    list.deleteSelectedMap();
    EXPECT_EQ (rig.manager().getNumMaps(), 1);
}

namespace
{
// The program's commands as the list meets them: Quick Assign ticked while
// the controllers learn, and a record of what was performed.
struct ProgramCommands : juce::ApplicationCommandTarget
{
    explicit ProgramCommands (ControllerManager& m) : manager (m) {}

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.addArray ({ 0x101400, 0x100502 }); }

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        // The tick is worked out from the manager on each query, so it follows learn mode however
        // that was changed.
        if (id == 0x101400)
            info.setInfo ("Quick Assign", "Enter Quick-Assign-mode to map hardware controllers", "Controllers",
                          manager.isLearnMode() ? juce::ApplicationCommandInfo::isTicked : 0);
        else
            info.setInfo ("Map Controllers", "Map Controls to parameters", "Controllers", 0);
    }

    bool perform (const InvocationInfo& info) override
    {
        performed.add (info.commandID);

        if (info.commandID == 0x101400)
            manager.toggleLearnMode();

        return true;
    }

    ControllerManager& manager;
    juce::Array<int> performed;
};
} // namespace

// Quick Assign is the program's command, shown on while the controllers
// learn; the map editor command runs after the click has returned, and the
// call-out holding the list closes.
TEST (ControllerMapListComp, CommandButtons)
{
    KS_REQUIRE_DISPLAY();
    ControllerEditorRig rig;
    juce::ApplicationCommandManager commands;
    ProgramCommands target (rig.manager());
    commands.registerAllCommandsForTarget (&target);
    commands.setFirstCommandTarget (&target);
    // Swaps the global command manager for the length of the test. Declared after commands, it is
    // destroyed first, so the global is restored while commands still exists.
    const juce::ScopedValueSetter<juce::ApplicationCommandManager*> programCommands (commandManager, &commands);

    juce::Component anchor;
    anchor.setBounds (300, 300, 40, 20);
    anchor.addToDesktop (0);
    anchor.setVisible (true);
    auto& box = juce::CallOutBox::launchAsynchronously (std::make_unique<ControllerMapListComp> (&rig.manager()),
                                                        anchor.getScreenBounds(), nullptr);
    // The box deletes itself once closed; this pointer then turns null, which is how the test sees
    // the closing. The list goes with the box and must not be used afterwards.
    juce::Component::SafePointer<juce::CallOutBox> boxPointer (&box);
    auto* list = ui::findChild<ControllerMapListComp> (box);
    ASSERT_NE (list, nullptr);
    EXPECT_TRUE (list->quickAssignButton.getTooltip().contains ("Enter Quick-Assign-mode"));
    EXPECT_FALSE (list->quickAssignButton.getToggleState());

    // Learn mode is turned on through the manager and off through the button, so the tick is
    // tested in both directions.
    rig.manager().setLearnMode (true);
    EXPECT_TRUE (ui::pumpUntil ([&] { return list->quickAssignButton.getToggleState(); }));
    list->quickAssignButton.triggerClick();
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! rig.manager().isLearnMode(); }));
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! list->quickAssignButton.getToggleState(); }));

    target.performed.clear();
    list->mapEditorButton.triggerClick();
    EXPECT_TRUE (ui::pumpUntil ([&] { return boxPointer == nullptr; }));
    EXPECT_TRUE (ui::pumpUntil ([&] { return target.performed.contains (0x100502); }));
}
