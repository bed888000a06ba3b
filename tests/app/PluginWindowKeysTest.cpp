#include "AppWindowRig.h"
#include "app/commands/AppCommands.h"
#include "processors/plugins/PluginContainer.h"
#include "support/TestPlugins.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginUIWindow.h"
#include "ui/plugins/PluginWindowManager.h"

#include <gtest/gtest.h>

// The plug-in window commands as the running program registers them: after
// the main component's own, in their order, with their texts and keys.
TEST (PluginWindowKeys, AreRegisteredAfterTheMainCommands)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;

    const juce::Array<juce::CommandID> windowCommands {
        0x100600, 0x100807, 0x100808, 0x100809, 0x10080A, 0x10080B, 0x100800, 0x100802, 0x100801, 0x1001650,
        0x100660, 0x100661, 0x100662, 0x100803, 0x100804, 0x100805, 0x100806, 0x100651, 0x100652, 0x100653,
        0x100654, 0x100655, 0x100656, 0x100657, 0x100658, 0x100659, 0x10065A
    };

    juce::Array<juce::CommandID> all;
    rig.ui().getAllCommands (all);
    // Between the main commands and the workspace manager's twelve.
    ASSERT_EQ (all.size(), (int) AppCommands::getTable().size() + 27 + 12);
    all.removeRange (0, (int) AppCommands::getTable().size());
    all.removeRange (27, 12);
    EXPECT_EQ (all, windowCommands);

    constexpr auto ctrl = juce::ModifierKeys::commandModifier;
    constexpr auto shift = juce::ModifierKeys::shiftModifier;

    const struct
    {
        juce::CommandID id;
        const char* name;
        const char* description;
        const char* category;
        juce::KeyPress key;
    } rows[] = {
        { 0x100600, "Show/Hide selected plugin", "Show/Hide selected plugin's editor", "Plugin Windows", juce::KeyPress ('e', ctrl, 0) },
        { 0x10080B, "Enable ISO-Mode on selected plugin", "Enable/Disable ISO-Mode on selected plugin", "Selected Plugin", {} },
        { 0x100802, "Create New Plugin Snapshot", "Create a new plugin snapshot with the current settings of the selected plugin",
          "Selected Plugin", juce::KeyPress ('m', ctrl | shift, 0) },
        // Same default key as the one above: it is listed, but the key
        // triggers the command registered first.
        { 0x1001650, "Add a new ViewSet", "Create a new ViewSet. A ViewSet can save and recall the position and visibility of plugin windows",
          "Selected Plugin", juce::KeyPress ('m', ctrl | shift, 0) },
        // Ctrl+U triggers the main "Update Active Global Snapshot", registered first.
        { 0x100800, "Update Active Snapshot", "Update the active snapshot of the selected plugin", "Selected Plugin",
          juce::KeyPress ('u', ctrl, 0) },
        { 0x100660, "Toggle Plugin Windows", "Show or hide all the plugin windows in the current View Set", "Plugin Windows",
          juce::KeyPress ('t', ctrl, 0) },
        { 0x100804, "Select Previous Chain", "Select the chain above", "Plugin Windows", juce::KeyPress (juce::KeyPress::upKey, ctrl, 0) },
        { 0x100805, "Select Next Plugin", "Select Next Plugin", "Plugin Windows", juce::KeyPress (juce::KeyPress::rightKey, ctrl, 0) },
        { 0x100651, "Recall View Set 1", "Recall The Settings Of View Set #1", "View Sets", juce::KeyPress ('1', ctrl, 0) },
        { 0x100659, "Recall View Set 9", "Recall The Settings Of View Set #9", "View Sets", juce::KeyPress ('9', ctrl, 0) },
        { 0x10065A, "Recall View Set 10", "Recall The Settings Of View Set #10", "View Sets", juce::KeyPress ('0', ctrl, 0) },
    };

    auto* keys = rig.commands.getKeyMappings();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto* info = rig.commands.getCommandForID (row.id);
        ASSERT_NE (info, nullptr);
        EXPECT_EQ (info->shortName, juce::String (row.name));
        EXPECT_EQ (info->description, juce::String (row.description));
        EXPECT_EQ (info->categoryName, juce::String (row.category));
        EXPECT_TRUE (hasOnlyKey (rig.commands, row.id, row.key));
    }

    EXPECT_EQ (keys->findCommandForKeyPress (juce::KeyPress ('u', ctrl, 0)), AppCommands::updateGlobalSnapshot);
    EXPECT_EQ (keys->findCommandForKeyPress (juce::KeyPress ('m', ctrl | shift, 0)), 0x100802);

    // Each of them is handled by the main component, with nothing selected.
    for (auto id : windowCommands)
        EXPECT_TRUE (rig.ui().perform (juce::ApplicationCommandTarget::InvocationInfo (id))) << std::hex << id;

    EXPECT_FALSE (rig.ui().perform (juce::ApplicationCommandTarget::InvocationInfo (0x100650)));
}

// Ctrl+E typed into a plug-in's focused window closes it; typed into the
// main window it opens it again: the command keys work in both.
TEST (PluginWindowKeys, CtrlEClosesAndOpensTheSelectedPluginsWindow)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto& manager = *rig.ui().getPluginWindowManager();

    std::shared_ptr<PluginContainer> plugin;
    rig.data().addNewPlugin (plugin, testplugins::describe (testplugins::Kind::gain), true, nullptr);
    ASSERT_NE (plugin, nullptr);
    manager.showPluginWindow (plugin.get());
    ASSERT_TRUE (ui::pumpUntil ([&] { return manager.isPluginWindowOpen (plugin.get()); }));
    auto* window = manager.getPluginWindow (plugin.get());
    window->setWindowPosition (rig.window->getScreenPosition() + juce::Point<int> (200, 150));
    ui::pumpMessages (200);

    // Into the plug-in's window, as a user clicks on its header before
    // typing. (The plug-in's own editor is a window of the plug-in's: what
    // is typed there is the plug-in's.)
    const auto header = window->getScreenPosition() + juce::Point<int> (60, 26);
    ui::clickAt (header.x, header.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return window->hasKeyboardFocus (true); }));
    EXPECT_EQ (manager.getSelectedProcessor(), plugin.get()) << "the focused window selects its plug-in";
    // The click ends before the user types.
    ui::pumpMessages (200);
    ui::typeKeys (*window, { "ctrl+e" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! manager.isPluginWindowOpen (plugin.get()); }))
        << "the key reached the command from the plug-in's window";
    EXPECT_EQ (manager.getSelectedProcessor(), plugin.get());

    // Onto the main window's title bar, away from its menus and buttons.
    const auto title = rig.window->getScreenBounds().getCentre().withY (rig.window->getScreenY() + 10);
    ui::clickAt (title.x, title.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.window->hasKeyboardFocus (true); }));
    ui::typeKeys (*rig.window, { "ctrl+e" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return manager.isPluginWindowOpen (plugin.get()); }))
        << "the key reached the command from the main window";
}
