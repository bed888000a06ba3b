#include "AppWindowRig.h"
#include "app/commands/AppCommands.h"
#include "app/topbar/DSPlogComp.h"
#include "app/topbar/ViewBar.h"
#include "app/topbar/ViewSetBar.h"
#include "app/topbar/ViewSetGrid.h"
#include "control/ControllerManager.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/pluginSelection.h"
#include "support/TestPlugins.h"
#include "control/maps/ControllerMap.h"
#include "ui/controllers/map/ControllerMapListComp.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/toolkit/looks/ReadableInk.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

// The top of the running main window: the view bar with the status bar and
// the view-mode buttons, the view-set bar and its grid, driven by real clicks.
namespace
{
    void closeCallOuts()
    {
        for (int i = 0; i < 5; ++i)
        {
            auto* box = findCallOut();

            if (box == nullptr)
                return;

            box->dismiss();
            ui::pumpUntil ([box] { return findCallOut() != box; }, 2000);
        }

        ADD_FAILURE() << "a call-out box stayed after five dismissals";
    }

    void clickOn (juce::Component& component, int button = 1, juce::Point<int> offset = {})
    {
        const auto at = ui::screenCentreOf (component) + offset;
        ui::clickAt (at.x, at.y, button);
    }

    PluginContainer* addNamedGain (AppWindowRig& rig, const juce::String& name)
    {
        std::shared_ptr<PluginContainer> plugin;
        rig.data().addNewPlugin (plugin, testplugins::describe (testplugins::Kind::gain), true, nullptr);

        if (plugin != nullptr)
            plugin->setName (name, true);

        return plugin.get();
    }
} // namespace

TEST (ViewBar, PlacesTheStatusBarAndTheViewModeButtons)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto* viewBar = rig.ui().getViewBar();
    ASSERT_NE (viewBar, nullptr);
    EXPECT_EQ (viewBar->getBounds(), juce::Rectangle<int> (0, 0, rig.ui().getWidth(), 30));

    const struct
    {
        int width;
        juce::Rectangle<int> status;
    } cases[] = {
        { 1200, { 385, 0, 496, 30 } }, // three quarters of 661
        { 1000, { 281, 0, 400, 30 } }, // 346, raised to 400
    };

    ViewBar bar (rig.data());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        bar.setSize (c.width, 30);
        EXPECT_EQ (bar.getStatusBar().getBounds(), c.status);
        EXPECT_EQ (bar.getViewModeBar().getBounds(), juce::Rectangle<int> (c.width - 319, 0, 319, 30));
    }

    // The status bar's children, as fractions of its 496 px.
    bar.setSize (1200, 30);
    auto& status = bar.getStatusBar();
    EXPECT_EQ (status.getProjectLabel().getBounds(), juce::Rectangle<int> (0, 0, 96, 30));
    EXPECT_EQ (status.getDspLabel().getBounds(), juce::Rectangle<int> (96, 0, 87, 30));
    EXPECT_EQ (status.getLoadBar().getBounds(), status.getDspLabel().getBounds());
    EXPECT_EQ (status.getControllerMapBar().getBounds(), juce::Rectangle<int> (183, 0, 109, 30));
    EXPECT_EQ (status.getActiveCueLabel().getBounds(), juce::Rectangle<int> (292, 0, 130, 18));
    EXPECT_EQ (status.getNextCueLabel().getBounds(), juce::Rectangle<int> (292, 18, 130, 12));
    EXPECT_EQ (status.getTempoTitleLabel().getBounds(), juce::Rectangle<int> (422, 0, 63, 10));
    EXPECT_EQ (status.getTempoLabel().getBounds(), juce::Rectangle<int> (422, 10, 63, 20));

    // 80 px each from the right, "Chains" rightmost.
    auto& modes = viewBar->getViewModeBar();
    const char* texts[] = { "Chains", "Cue List", "Audio Patch", "Wire" };

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (modes.getButton (i).getButtonText(), texts[i]);
        EXPECT_EQ (modes.getButton (i).getBounds(), juce::Rectangle<int> (319 - 80 * (i + 1), 0, 80, 30));
    }

    // The current mode's button is lit; every mode has its view now.
    // F7 switches to the patch grid, and its button lights.
    ui::pumpMessages (200);
    EXPECT_TRUE (modes.getButton (0).getToggleState());
    EXPECT_TRUE (modes.getButton (1).isEnabled()) << "the live cue list is built";
    EXPECT_TRUE (modes.getButton (2).isEnabled());

    clickOn (modes.getButton (3));
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.ui().getViewMode() == 4; })) << "a click switches the mode";
    ui::runTool ({ "xdotool", "key", "F7" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.ui().getViewMode() == 3; }));
    ASSERT_TRUE (ui::pumpUntil ([&] { return modes.getButton (2).getToggleState(); }));
    EXPECT_FALSE (modes.getButton (0).getToggleState());
    ui::pumpMessages (100);

    const auto screen = juce::Image (ui::paintComponent (modes));
    EXPECT_TRUE (ui::pixelIs (screen, modes.getButton (2).getX() + 5, 5, UiColours::buttonOn, 2));
}

TEST (ViewBar, ShowsAndRenamesTheSelectedPlugin)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    appSettings->setValue ("OpenPluginWindowWhenAddingPlugin", false);

    auto& label = rig.ui().getViewBar()->getSelectedLabel();
    EXPECT_EQ (label.getText(), "-");

    auto* keys = addNamedGain (rig, "Keys");
    ASSERT_NE (keys, nullptr);
    auto& selection = *rig.data().getProcessorSelection();
    selection.selectOnly (keys);
    ASSERT_TRUE (ui::pumpUntil ([&] { return label.getText() == "Keys"; }));
    EXPECT_TRUE (label.isEditableOnSingleClick());

    // A single real click opens the editor; the typed name renames the plug-in.
    clickOn (label);
    ASSERT_TRUE (ui::pumpUntil ([&] { return label.isBeingEdited(); }));
    ui::runTool ({ "xdotool", "key", "ctrl+a" });
    ui::runTool ({ "xdotool", "type", "--delay", "20", "Lead Keys" });
    ui::runTool ({ "xdotool", "key", "Return" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return keys->getName() == "Lead Keys"; })) << keys->getName();

    // Renamed elsewhere: the label follows.
    keys->setName ("Organ", true);
    EXPECT_EQ (label.getText(), "Organ");

    auto chain = rig.data().getAudioCore()->getChainManager()->createChain ("Vocals");
    selection.selectOnly (chain.get());
    ASSERT_TRUE (ui::pumpUntil ([&] { return label.getText() == "Vocals"; }));
    EXPECT_FALSE (label.isEditableOnSingleClick());
    EXPECT_FALSE (label.isEditableOnDoubleClick());

    selection.deselectAll();
    ASSERT_TRUE (ui::pumpUntil ([&] { return label.getText() == "No selection"; }));
    EXPECT_FALSE (label.isEditableOnSingleClick());
}

TEST (StatusBar, OpensTheProjectMenuTheLoadGraphAndQuickAssignFromRealClicks)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto& status = rig.ui().getViewBar()->getStatusBar();

    // Three saved projects: the third recent entry is the first saved.
    juce::StringArray names { "Opener", "Middle", "Closer" };

    for (auto& name : names)
        ASSERT_TRUE (rig.project().doSaveProject (rig.folder.getChildFile (name + ".rack2"), true, false));

    ASSERT_TRUE (ui::pumpUntil ([&] { return status.getProjectLabel().getText() == "Closer"; }));
    EXPECT_EQ (status.getProjectLabel().getTooltip(), "Closer");

    // The menu: the project's name as header, then its commands and the
    // recent projects.
    const auto menu = status.createProjectMenu();
    juce::StringArray items;
    juce::Array<int> ids;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        items.add (item.isSectionHeader ? "[" + item.text + "]" : item.isSeparator ? "-" : item.text);
        ids.add (item.itemID);

        if (item.subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
                items.add (juce::String (sub.getItem().itemID) + " " + sub.getItem().text);
    }

    EXPECT_EQ (items.joinIntoString ("|"),
               "[Closer]|New Project|-|Open Project|Close Project|Recent Projects|100 Closer|101 Middle|102 Opener|-"
               "|Save Project|Save As|Rename Project|-|Project Options")
        << items.joinIntoString ("|");
    EXPECT_TRUE (ids.contains (0x100531));

    // A left click on the label does nothing; a right click opens the menu.
    clickOn (status.getProjectLabel());
    ui::pumpMessages (300);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (findCallOut(), nullptr);

    clickOn (status.getProjectLabel(), 3);
    ASSERT_TRUE (ui::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (ui::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));

    status.projectMenuItemChosen (102);
    ASSERT_TRUE (ui::pumpUntil ([&] { return status.getProjectLabel().getText() == "Opener"; }));
    EXPECT_EQ (rig.project().getProjectName(), "Opener");

    // A click on the load opens its graph, 600 x 120, in a call-out.
    clickOn (status.getDspLabel());
    ASSERT_TRUE (ui::pumpUntil ([] { return findCallOut() != nullptr; }));
    auto* graph = ui::findChild<DSPlogComp> (*findCallOut());
    ASSERT_NE (graph, nullptr);
    EXPECT_EQ (graph->getWidth(), 600);
    EXPECT_EQ (graph->getHeight(), 120);
    closeCallOuts();

    // The map field: a right click starts Quick Assign, any click ends it; a
    // left click otherwise opens the list of maps.
    auto& controllers = *rig.data().getControllerManager();
    auto& mapField = status.getControllerMapBar();
    clickOn (mapField);
    ASSERT_TRUE (ui::pumpUntil ([] { return findCallOut() != nullptr; }));
    EXPECT_NE (ui::findChild<ControllerMapListComp> (*findCallOut()), nullptr);
    EXPECT_FALSE (controllers.isLearnMode());
    closeCallOuts();

    const auto w = mapField.getWidth(), h = mapField.getHeight();
    auto image = ui::paintComponent (mapField);
    EXPECT_TRUE (ui::pixelIs (image, w / 2, h - 2, UiColours::accent));

    clickOn (mapField, 3);
    ASSERT_TRUE (ui::pumpUntil ([&] { return controllers.isLearnMode(); }));
    image = ui::paintComponent (mapField);
    EXPECT_TRUE (ui::pixelIs (image, 2, 2, UiColours::toggleOn));
    EXPECT_GE (ui::strongestContrast (image, { 0, 3, w, h - 6 }, UiColours::toggleOn), 4.5) << "\"Quick Assign\"";

    clickOn (mapField);
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! controllers.isLearnMode(); }));
}

// The list of maps from the running program's status bar: a real double
// click activates a map, the field shows it, and closing then asks to save.
TEST (StatusBar, MapFieldOpensTheMapListWhereADoubleClickActivates)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    rig.window->setBounds (4, 20, 1272, 760);

    auto& controllers = *rig.data().getControllerManager();
    controllers.getMap (0)->setName ("Stage");
    controllers.addNewMap()->setName ("Band");
    controllers.addNewMap()->setName ("Guests");
    controllers.setActiveMap (controllers.getMap (1));
    ASSERT_TRUE (rig.project().doSaveProject (rig.folder.getChildFile ("Maps.rack2"), true, false));
    ui::pumpMessages (100);
    ASSERT_FALSE (rig.project().hasUnsavedChanges());

    auto& mapField = rig.ui().getViewBar()->getStatusBar().getControllerMapBar();
    const auto fieldBefore = ui::paintComponent (mapField);
    clickOn (mapField);
    ASSERT_TRUE (ui::pumpUntil ([] { return findCallOut() != nullptr; }));
    auto* box = findCallOut();
    auto* list = ui::findChild<ControllerMapListComp> (*box);
    ASSERT_NE (list, nullptr);
    EXPECT_TRUE (box->getScreenBounds().getCentreX() - mapField.getScreenBounds().getCentreX() < 40);
    EXPECT_EQ (list->getNumRows(), 3);

    // The active second map lit, with readable text.
    const auto file = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("controller-map-list.png");
    const auto secondRow = list->listBox.localAreaToGlobal (list->listBox.getRowPosition (1, true));
    const auto screen = ui::takeScreenshotShowing (file, [&] (const juce::Image& image)
    {
        return ui::pixelIs (image, secondRow.getRight() - 6, secondRow.getCentreY(), UiColours::buttonOn, 4);
    });
    ASSERT_TRUE (screen.isValid());
    EXPECT_TRUE (ui::pixelIs (screen, secondRow.getRight() - 6, secondRow.getCentreY(), UiColours::buttonOn, 4));
    EXPECT_GE (ui::strongestContrast (screen, secondRow.withWidth (80).reduced (2), UiColours::buttonOn), 4.5);

    const auto thirdRow = list->listBox.localAreaToGlobal (list->listBox.getRowPosition (2, true));
    ui::clickAt (thirdRow.getX() + 30, thirdRow.getCentreY(), 1, 2);
    ASSERT_TRUE (ui::pumpUntil ([&] { return controllers.getActiveMap() == controllers.getMap (2); }));
    // The field shows the other name: its white text covers other pixels.
    const auto textInk = [&] (const juce::Image& image)
    {
        int count = 0;

        for (int y = 3; y < mapField.getHeight() - 3; ++y)
            count += ui::countInRow (image, y, 0, mapField.getWidth(), juce::Colours::white, 60);

        return count;
    };
    EXPECT_TRUE (ui::pumpUntil ([&] { return textInk (ui::paintComponent (mapField)) != textInk (fieldBefore); }));
    closeCallOuts();

    // Activating a map is an edit: closing the project asks to save it.
    rig.user.asked.clear();
    rig.user.closeAnswer = projecttest::Answer::no;
    rig.project().closeProject();
    EXPECT_TRUE (rig.user.asked.contains ("Save Project?")) << rig.user.asked.joinIntoString (", ");
}

TEST (ViewSetBar, ShowsOneButtonPerViewSetAndActsOnThem)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto& manager = *rig.ui().getPluginWindowManager();
    auto* bar = rig.ui().getViewSetBar();
    ASSERT_NE (bar, nullptr);

    // The panel manager's top component, across the centre column.
    auto& panels = *rig.ui().getPanelManager();
    const auto left = panels.getLeftArea().getRight();
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (left, 0, panels.getRightArea().getX() - left, 30));

    // The add and toggle buttons stand for the window manager's commands and
    // act only while those exist.
    for (auto [button, command] : { std::pair { &bar->getAddViewSetButton(), 0x1001650 },
                                    std::pair { &bar->getViewToggleButton(), 0x100660 } })
        EXPECT_EQ (button->isEnabled(), rig.commands.getCommandForID (command) != nullptr) << button->getName();

    manager.renameViewSet (manager.getViewSet (0), "Stage");
    manager.renameViewSet (manager.addViewSet (false), "Drums");
    manager.renameViewSet (manager.addViewSet (false), "Keys");
    ui::pumpMessages (50);

    auto names = [&]
    {
        juce::StringArray result;

        for (int i = 0; i < bar->getNumViewSetButtons(); ++i)
        {
            auto* button = bar->getViewSetButton (i);
            result.add (button->getButtonText() + "/" + button->getCornerText() + (button->getToggleState() ? "*" : ""));
        }

        return result.joinIntoString (" ");
    };

    ASSERT_EQ (bar->getNumViewSetButtons(), 3);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (bar->getViewSetButton (i)->getBounds(), juce::Rectangle<int> (31 + 70 * i, 0, 70, 30));

    EXPECT_EQ (names(), "Stage/1* Drums/2 Keys/3");

    // A real click recalls.
    clickOn (*bar->getViewSetButton (2));
    ASSERT_TRUE (ui::pumpUntil ([&] { return manager.getActiveViewSetIndex() == 2; }));
    // The buttons follow the recall on the message loop's next turns.
    EXPECT_TRUE (ui::pumpUntil ([&] { return names() == "Stage/1 Drums/2 Keys/3*"; })) << names();

    // Renumbering, by what is typed into the dialog.
    const struct
    {
        int index;
        const char* typed;
        const char* expected;
    } renumbering[] = {
        { 1, "1", "Drums/1 Stage/2 Keys/3*" },
        { 0, "9", "Stage/1 Keys/2* Drums/3" },
        { 0, "x", "Keys/1* Drums/2 Stage/3" },
        { 2, " 2", "Keys/1* Stage/2 Drums/3" },
    };

    for (const auto& c : renumbering)
    {
        SCOPED_TRACE (c.typed);
        ui::whenModal ([&] (juce::Component& modal)
        {
            auto* window = dynamic_cast<juce::AlertWindow*> (&modal);
            ASSERT_NE (window, nullptr);
            EXPECT_EQ (window->getName(), "Change View Set Number");
            window->getTextEditor ("namebox")->setText (c.typed);
            ui::pressButton (modal, "OK");
        });
        bar->performMenuItem (c.index, 4);
        EXPECT_EQ (names(), c.expected);
    }

    // Rename (and a cancelled rename), clone, delete.
    ui::whenModal ([] (juce::Component& modal)
    {
        dynamic_cast<juce::AlertWindow&> (modal).getTextEditor ("namebox")->setText ("Band");
        ui::pressButton (modal, "OK");
    });
    bar->performMenuItem (1, 1);
    ui::whenModal ([] (juce::Component& modal)
    {
        dynamic_cast<juce::AlertWindow&> (modal).getTextEditor ("namebox")->setText ("Ignored");
        ui::pressButton (modal, "Cancel");
    });
    bar->performMenuItem (1, 1);
    EXPECT_EQ (names(), "Keys/1* Band/2 Drums/3");
    EXPECT_TRUE (rig.project().hasUnsavedChanges()) << "a renamed view set is a change of the project";

    bar->performMenuItem (1, 2);
    EXPECT_TRUE (ui::pumpUntil ([&] { return names() == "Keys/1 Band/2 Drums/3 Band Copy/4*"; })) << names();

    for (int i = 0; i < 5; ++i)
        bar->performMenuItem (0, 3);

    EXPECT_EQ (manager.getNumViewSets(), 1) << "the last set stays";
    EXPECT_TRUE (ui::pumpUntil ([&] { return bar->getNumViewSetButtons() == 1; })) << bar->getNumViewSetButtons();

    // A real right click on a button opens its menu (which runs its own loop).
    bool menuShown = false;
    ui::whenModal ([&menuShown] (juce::Component&)
    {
        menuShown = true;
        juce::PopupMenu::dismissAllActiveMenus();
    });
    clickOn (*bar->getViewSetButton (0), 3);
    ASSERT_TRUE (ui::pumpUntil ([&] { return menuShown && juce::Component::getCurrentlyModalComponent() == nullptr; }));

    // A click on the empty area opens the grid, as wide as the bar.
    clickOn (*bar, 1, { bar->getWidth() / 4, 0 });
    ASSERT_TRUE (ui::pumpUntil ([] { return findCallOut() != nullptr; }));
    auto* grid = ui::findChild<ViewSetGrid> (*findCallOut());
    ASSERT_NE (grid, nullptr);
    EXPECT_EQ (grid->getWidth(), bar->getWidth());
    EXPECT_EQ (grid->getHeight(), 42);
    closeCallOuts();

    // Ten sets in a 500-px bar: five columns, two rows.
    for (int i = 1; i < 10; ++i)
        manager.addViewSet (false);

    ViewSetBar narrow (manager);
    narrow.setSize (500, 30);
    narrow.showViewSetGrid();
    ASSERT_TRUE (ui::pumpUntil ([] { return findCallOut() != nullptr; }));
    grid = ui::findChild<ViewSetGrid> (*findCallOut());
    ASSERT_NE (grid, nullptr);
    EXPECT_EQ (grid->getBounds().getWidth(), 500);
    EXPECT_EQ (grid->getHeight(), 84);
    closeCallOuts();
}

TEST (ViewSetGrid, RecallsMovesAndClonesViewSets)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto& manager = *rig.ui().getPluginWindowManager();

    for (int i = 1; i < 5; ++i)
        manager.addViewSet (false);

    {
        // Five sets, 300 px: three columns.
        ViewSetGrid grid (manager);
        grid.setSize (300, 84);
        EXPECT_EQ (grid.getButton (3)->getBounds(), juce::Rectangle<int> (1, 42, 96, 42));
        grid.setSize (50, 84);
        EXPECT_EQ (grid.getButton (1)->getBounds(), juce::Rectangle<int> (1, 42, 96, 42)) << "one column";
    }

    manager.removeViewSet (manager.getViewSet (4));
    const char* names[] = { "A", "B", "C", "D" };

    for (int i = 0; i < 4; ++i)
        manager.renameViewSet (manager.getViewSet (i), names[i]);

    ViewSetGrid grid (manager);
    grid.setSize (4 * 96 + 2, 42);
    ui::TestWindow window (grid, &rig.looks.getDefaultLook());

    auto shown = [&]
    {
        juce::StringArray result;

        for (int i = 0; i < grid.getNumButtons(); ++i)
        {
            auto* button = grid.getButton (i);
            result.add (button->getButtonText() + "/" + button->getCornerText() + (button->getToggleState() ? "*" : ""));
        }

        return result.joinIntoString (" ");
    };

    EXPECT_EQ (shown(), "A/1* B/2 C/3 D/4");

    // The first dragged onto the third cell.
    ui::dragWithPointer (ui::screenCentreOf (*grid.getButton (0)), ui::screenCentreOf (*grid.getButton (2)));
    ASSERT_TRUE (ui::pumpUntil ([&] { return manager.getViewSet (2)->getName() == "A"; }));
    EXPECT_EQ (manager.getViewSet (0)->getName(), "B");
    EXPECT_EQ (shown(), "B/2 C/3 A/1* D/4");
    EXPECT_EQ (grid.getButton (2)->getX(), 2 * 96 + 1) << "the cell moved with it";

    // A real click recalls its set and lights only its button.
    clickOn (*grid.getButton (3));
    ASSERT_TRUE (ui::pumpUntil ([&] { return manager.getActiveViewSet()->getName() == "D"; }));
    EXPECT_EQ (shown(), "B/2 C/3 A/1 D/4*");

    // A clone comes at the end and is recalled; the grid is built anew.
    grid.performMenuItem (1, 2);
    EXPECT_EQ (shown(), "B/1 C/2 A/3 D/4 C Copy/5*");

    // Rename with an empty name, and a delete of the active set.
    ui::whenModal ([] (juce::Component& modal)
    {
        dynamic_cast<juce::AlertWindow&> (modal).getTextEditor ("namebox")->setText ({});
        ui::pressButton (modal, "OK");
    });
    grid.performMenuItem (0, 1);
    grid.performMenuItem (4, 3);
    EXPECT_EQ (shown(), "/1 C/2 A/3 D/4*");
}

namespace
{
    // Answers the next one-field dialog with real keys, typed as soon as it
    // shows, as a user types: they reach the field only if it has the focus.
    // A dialog the keys did not close is cancelled, so nothing hangs.
    void typeIntoNextDialog (const juce::StringArray& keys, const juce::Component* passOver = nullptr)
    {
        ui::whenModal ([keys] (juce::Component& modal)
        {
            juce::Component::SafePointer<juce::Component> dialog (&modal);

            if (auto* field = ui::findChild<juce::TextEditor> (modal))
            {
                EXPECT_TRUE (ui::pumpUntil ([&] { return dialog != nullptr && dialog->isShowing() && field->hasKeyboardFocus (false); }, 3000))
                    << "the field has no keyboard focus";

                if (dialog != nullptr)
                    ui::typeKeys (*dialog, keys);
            }

            if (! ui::pumpUntil ([&] { return dialog == nullptr || ! dialog->isCurrentlyModal(); }, 3000))
            {
                ADD_FAILURE() << "Return did not close the dialog";
                dialog->exitModalState (0);
            }
        }, 10000, passOver);
    }
} // namespace

// Rename and renumber used to open with the keyboard focus on no field: what
// the user typed went nowhere and Return kept the old name. Each is chosen
// from the menu of a real right click (the bar) or called as the grid's menu
// does, and answered with real keys at once.
TEST (ViewSetBar, RenameAndRenumberTakeWhatIsTypedAtOnce)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto& manager = *rig.ui().getPluginWindowManager();
    auto* bar = rig.ui().getViewSetBar();
    ASSERT_NE (bar, nullptr);

    manager.renameViewSet (manager.getViewSet (0), "Stage");
    manager.renameViewSet (manager.addViewSet (false), "Drums");
    manager.renameViewSet (manager.addViewSet (false), "Keys");
    ui::pumpMessages (50);
    ASSERT_EQ (bar->getNumViewSetButtons(), 3);

    const struct
    {
        int button;
        int item;
        juce::StringArray keys;
        const char* expected;
    } cases[] = {
        { 1, 1, { "B", "a", "n", "d", "Return" }, "Stage Band Keys" },
        { 2, 4, { "1", "Return" }, "Keys Stage Band" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        ui::whenModal ([&c] (juce::Component& menu)
        {
            typeIntoNextDialog (c.keys, &menu);
            menu.exitModalState (c.item);
        });
        clickOn (*bar->getViewSetButton (c.button), 3);

        auto names = [&]
        {
            juce::StringArray result;

            for (int i = 0; i < manager.getNumViewSets(); ++i)
                result.add (manager.getViewSet (i)->getName());

            return result.joinIntoString (" ");
        };

        EXPECT_TRUE (ui::pumpUntil ([&] { return names() == c.expected; }, 15000)) << names();
        ASSERT_TRUE (ui::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
    }

    ViewSetGrid grid (manager);
    grid.setSize (3 * 96 + 2, 42);
    ui::TestWindow window (grid, &rig.looks.getDefaultLook());
    typeIntoNextDialog ({ "G", "r", "i", "d", "Return" });
    grid.performMenuItem (0, 1);
    EXPECT_EQ (manager.getViewSet (0)->getName(), "Grid");
}

// The top of the main window with three view sets over a plug-in window and
// the load graph open, for a reader to look at.
TEST (TopBar, Screenshot)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    // Wide enough that the call-out under the status bar leaves the three
    // view-set buttons in sight.
    rig.window->setBounds (4, 20, 1272, 760);
    auto& manager = *rig.ui().getPluginWindowManager();
    manager.renameViewSet (manager.getViewSet (0), "Stage");
    manager.renameViewSet (manager.addViewSet (false), "Drums");
    manager.renameViewSet (manager.addViewSet (false), "Keys");

    auto* keys = addNamedGain (rig, "Keys");
    ASSERT_NE (keys, nullptr);
    rig.data().getProcessorSelection()->selectOnly (keys);
    manager.showPluginWindow (keys);
    ASSERT_TRUE (ui::pumpUntil ([&] { return manager.isPluginWindowOpen (keys); }));
    manager.getPluginWindow (keys)->setWindowPosition (rig.window->getScreenPosition() + juce::Point<int> (300, 260));

    auto& status = rig.ui().getViewBar()->getStatusBar();
    status.timerCallback();
    clickOn (status.getDspLabel());
    ASSERT_TRUE (ui::pumpUntil ([] { return findCallOut() != nullptr; }));
    ui::pumpMessages (500);

    const auto file = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("top-bar.png");
    ASSERT_TRUE (ui::takeScreenshot (file));
    const auto screen = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (screen.isValid());

    // The lit chains button and the lit first view set, each with readable text.
    auto* chainsButton = &rig.ui().getViewBar()->getViewModeBar().getButton (0);
    auto* firstSet = rig.ui().getViewSetBar()->getViewSetButton (0);

    for (auto* button : { (juce::Component*) chainsButton, (juce::Component*) firstSet })
    {
        const auto area = button->getScreenBounds().reduced (3);
        EXPECT_TRUE (ui::pixelIs (screen, area.getX(), area.getY(), UiColours::buttonOn, 4)) << button->getName();
        EXPECT_GE (ui::strongestContrast (screen, area, UiColours::buttonOn), 4.5) << button->getName();
    }

    closeCallOuts();
}

// A repaint of the top half of a view-set button (as a tooltip or a call-out
// closing over it asks for) leaves its corner number in the corner, not in
// the corner of the repainted area.
TEST (ViewSetBar, CornerNumbersStayInTheButtonsCorner)
{
    FlatButton button ("button", "Stage", {});
    button.setCornerText ("1");
    button.setSize (70, 30);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::black);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    auto countWhite = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            count += ui::countInRow (image, y, area.getX(), area.getRight(), juce::Colours::white, 120);

        return count;
    };

    juce::Image whole (juce::Image::ARGB, 70, 30, true);
    {
        juce::Graphics g (whole);
        button.paintEntireComponent (g, false);
    }

    juce::Image topHalf (juce::Image::ARGB, 70, 30, true);
    {
        juce::Graphics g (topHalf);
        g.reduceClipRegion (0, 0, 70, 15);
        button.paintEntireComponent (g, false);
    }

    const juce::Rectangle<int> upperCorner (58, 3, 12, 12);
    EXPECT_EQ (countWhite (whole, upperCorner), 0);
    EXPECT_EQ (countWhite (topHalf, upperCorner), 0) << "the number was drawn in the clip area's corner";
    EXPECT_GT (countWhite (whole, { 58, 18, 12, 12 }), 0) << "the number in the bottom-right corner";
}
