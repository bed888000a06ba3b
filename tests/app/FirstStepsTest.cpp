/*
 * Drives the running main window with real clicks and keys through the README's instructions, so
 * that the text and the program cannot drift apart unnoticed. A ReadmeStep reads one step from the
 * README, hands out the keys and menu paths it names, and on destruction fails for quoted names
 * that no look() found. The actions go to follow() as a script of entries, each with a name, a
 * condition to wait for and an action to do once it holds; pointers found by one entry's condition
 * are used by later actions, so the entries' order matters. The first test carries state from step
 * to step: the scan finds the plug-in the chain needs, and the chain, the cue and the project
 * follow in one rig. The second sets up a cue's OSC trigger and fires it with the README's own
 * command line.
 */
#include "AppWindowRig.h"
#include "ReadmeText.h"
#include "UserScript.h"
#include "app/commands/AppCommands.h"
#include "cues/AudioCueSupport.h"
#include "cues/CueGroup.h"
#include "cues/CueTrigger.h"
#include "cues/audio/AudioCue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginListFile.h"
#include "support/JackListener.h"
#include "support/TestPlugins.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListPanel.h"
#include "ui/cues/CueListStatusBar.h"
#include "ui/cues/CueListToolbar.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/CueListWindow.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/cues/editor/CueEditorArea.h"
#include "ui/cues/editor/CueEditorBase.h"
#include "ui/cues/editor/CueOSCTriggerEditor.h"
#include "ui/options/OptionsDialog.h"
#include "ui/plugins/PluginGrid.h"
#include "ui/plugins/PluginListTree.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginManagerComp.h"
#include "ui/plugins/PluginMenuComponent.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/routing/chains/ChainPlugBox.h"
#include "ui/routing/chains/ChainViewComp.h"
#include "ui/routing/wire/GraphView.h"
#include "ui/routing/wire/ProcessorView.h"
#include "ui/toolkit/buttons/IconButton.h"

#include <gtest/gtest.h>

// The README's "First steps" followed in the running main window as a user
// follows them, from an empty settings folder to a cue that a JACK client
// hears: the keys each step names are the keys pressed, and every name a step
// quotes must come to the screen (or the menus) while the step is done.
namespace
{
// One step of the README and the names it quotes that the screen has not
// shown yet. A menu path is looked up in the menu bar at once; a command's
// name counts as shown, as the shortcut editor lists every command by it.
struct ReadmeStep
{
    // Steps are numbered from 1 as in the README while the list starts at 0, so step 5 reads
    // steps[4]. Menu paths are checked here and then dropped; plain names go into unseen for
    // look() to strike off.
    ReadmeStep (int number, AppWindowRig& r) : rig (r)
    {
        const auto steps = readme::steps (readme::section ("First steps"));
        text = steps[number - 1];
        EXPECT_TRUE (text.isNotEmpty()) << "the README has no step " << number;

        for (const auto& name : readme::quotedNames (text))
        {
            // A name such as "Options > Plugin Manager" splits into the menu "Options" and the
            // item "Plugin Manager". A name that is no path comes back with an empty menu.
            const auto [menu, item] = readme::menuPath (name);

            if (menu.isEmpty())
                unseen.addIfNotAlreadyThere (name);
            else
                EXPECT_TRUE (readme::menuHolds (rig.ui(), menu, item)) << "step " << number << ": no menu item \"" << name << "\"";
        }
    }

    // The final check sits in the destructor, so the step object has to stay alive until the last
    // look() of its script. That is why the steps of the first test each have a block of their
    // own. It also runs when an ASSERT leaves the test early, so a stuck script can report unseen
    // names as well.
    ~ReadmeStep()
    {
        for (int i = 0; i < rig.commands.getNumCommands(); ++i)
            unseen.removeString (rig.commands.getCommandForIndex (i)->shortName);

        EXPECT_TRUE (unseen.isEmpty()) << "never on the screen: \"" << unseen.joinIntoString ("\", \"") << "\" in: " << text;
    }

    // What the screen shows now.
    void look()
    {
        // Texts are gathered from all windows on the desktop, not just the main one, since a step
        // may open dialogs and menus. Names once found stay struck off, so a step can call this at
        // several moments and the sightings add up.
        juce::StringArray texts;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            readme::collectShownTexts (*desktop.getComponent (i), texts);

        // Counts down because remove() shifts the later entries: with three names, removing index
        // 1 moves the third to index 1, and that one has already been looked at.
        for (int i = unseen.size(); --i >= 0;)
            if (texts.contains (unseen[i]) || ui::findMenuItem (unseen[i]) != nullptr)
                unseen.remove (i);
    }

    // The key the step names for the command, as xdotool types it; a step that
    // names none fails the test.
    juce::String keyFor (juce::CommandID id) const
    {
        // The step's keys are tried in their order until one is mapped to the command. A shortcut
        // changed in the program but not in the README, or the other way round, therefore finds no
        // match and fails below.
        for (const auto& key : readme::keys (text))
            if (rig.commands.getKeyMappings()->findCommandForKeyPress (readme::keyPress (key)) == id)
                return readme::xdotoolKey (key);

        ADD_FAILURE() << "no key for \"" << rig.commands.getNameOfCommand (id) << "\" in: " << text;
        // The failure is already recorded; the caller still gets a key it can type, so the script
        // goes on to its next condition.
        return "F12";
    }

    // Runs the menu path the step quotes through the menu bar's own items.
    void chooseMenuPath (const juce::String& path)
    {
        // A quoted path may be wrapped over two lines in the README, so line breaks count as
        // spaces here: "Options >" at a line's end and "Plugin Manager" on the next still match.
        EXPECT_TRUE (text.replace ("\n", " ").contains ("\"" + path + "\"")) << path << " is not in: " << text;
        const auto [menu, item] = readme::menuPath (path);
        const auto index = rig.ui().getMenuBarNames().indexOf (menu);

        // Kept in a local because the iterator below refers to the menu and its items and does not
        // own them.
        const auto items = rig.ui().getMenuForIndex (index, menu);

        // The true makes the iterator go into submenus too. The first item with exactly this text
        // is run and the search ends there.
        for (juce::PopupMenu::MenuItemIterator it (items, true); it.next();)
        {
            if (it.getItem().text != item)
                continue;

            // Items tied to the command manager run as commands, the others go back to the menu
            // bar's own handler, as a real choice from the menu would. The command is invoked
            // asynchronously, so this returns before its window is open and the script's next
            // entry has to wait for it.
            if (it.getItem().commandManager != nullptr)
                rig.commands.invokeDirectly (it.getItem().itemID, true);
            else
                rig.ui().menuItemSelected (it.getItem().itemID, index);

            return;
        }

        ADD_FAILURE() << "no menu item " << path;
    }

    // Held by reference: the rig must outlive the step, whose destructor still reads the rig's
    // commands.
    AppWindowRig& rig;
    juce::String text;
    // Quoted names not seen yet, without duplicates; look() shrinks it and the destructor expects
    // it to be empty.
    juce::StringArray unseen;
};

// Runs the user's actions and waits until they are done: a step with a scan
// in it may take long on a loaded machine (over 90 s on two cores with three
// other tests beside it).
bool follow (std::vector<UserScript::Step> actions)
{
    // The pump waits 270000 against the 240000 given to the script, which leaves the script time
    // to fail by itself first. The pump also ends with true when the script has failed, so
    // hasFailed() is asked once more for the result. The actions may capture the caller's locals
    // by reference, as the script is gone when this returns.
    UserScript user (std::move (actions), 240000);
    return ui::pumpUntil ([&] { return user.isDone() || user.hasFailed(); }, 270000) && ! user.hasFailed();
}

// Looks at top-level windows and skips those that are not showing. The scripts use it both ways: a
// result means the window is open, null means it has closed, or has not opened yet.
juce::Component* findWindowNamed (const juce::String& name)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->getName() == name && c->isShowing())
            return c;

    return nullptr;
}

// Searches depth first below the root, which is not tested itself. Type and name must both match;
// a child with the right name but another type is passed over, though its own children are still
// searched. Null when nothing matches.
template <typename T>
T* findNamed (juce::Component& root, const juce::String& name)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child); found != nullptr && child->getName() == name)
            return found;

        if (auto* found = findNamed<T> (*child, name))
            return found;
    }

    return nullptr;
}

// The picker's tile of the plug-in, in any row of its tree.
juce::Component* findTile (juce::TreeViewItem& item, const juce::String& name)
{
    // A row without a grid holds no tiles and is passed over, but its sub-items are still searched
    // below. The plug-in's name must match exactly, and the first match wins.
    if (auto* row = dynamic_cast<PluginListTree::ThumbnailListItem*> (&item); row != nullptr && row->getGrid() != nullptr)
        for (int i = 0; i < row->getGrid()->getNumCells(); ++i)
            if (row->getGrid()->getCell (i)->getDescription().name == name)
                return row->getGrid()->getCell (i);

    for (int i = 0; i < item.getNumSubItems(); ++i)
        if (auto* found = findTile (*item.getSubItem (i), name))
            return found;

    return nullptr;
}

// Keys go to the top-level component, so a caller can pass a window or anything inside one.
void press (juce::Component& window, const juce::String& key) { ui::typeKeys (*window.getTopLevelComponent(), { key }); }
} // namespace

TEST (FirstSteps, TheReadmeLeadsFromNothingToACueThatIsHeard)
{
    KS_REQUIRE_DISPLAY();

    // Only the gain plug-in where a user's scan looks.
    const auto vst3Folder = testplugins::userVst3Folder();
    // Clears whatever an earlier run left, because step 2 waits for exactly one row in the plug-in
    // manager: a second plug-in here would keep that condition from ever holding.
    vst3Folder.deleteRecursively();
    ASSERT_TRUE (vst3Folder.createDirectory());
    const juce::File gainBundle (buildpaths::testPluginGain());
    // A link instead of a copy: the scan finds the bundle under its own name, and the clean-up at
    // the end removes the link and leaves the built bundle in place.
    ASSERT_TRUE (gainBundle.createSymbolicLink (vst3Folder.getChildFile (gainBundle.getFileName()), true));

    {
        // The rig has a block of its own so that the whole program is shut down before the plug-in
        // folder and the settings files are deleted after it.
        AppWindowRig rig;
        ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
        rig.window->setBounds (0, 0, 1200, 900);
        // Declared after the rig and so destroyed before it, as it works with the rig's JACK
        // server.
        JackListener listener (rig.jack);
        ASSERT_TRUE (listener.isListening()) << listener.getProblem();
        // At thirty seconds the song is still playing when step 5 presses the Stop All key shortly
        // after hearing it.
        const auto song = audiocuetest::makeSoxFile (rig.folder, "Opening.wav", 30.0, "sine 440 sine 660", "vol 0.5");
        // A step added to or removed from the README fails here, until the blocks below are
        // brought into line with it.
        ASSERT_EQ (readme::steps (readme::section ("First steps")).size(), 5);

        // 1. The audio device: its options window, by the key the step names.
        {
            ReadmeStep step (1, rig);
            ASSERT_TRUE (follow ({
                { "the main window", [] { return true; },
                  [&] { press (*rig.window, step.keyFor (AppCommands::audioMidiOptions)); } },
                { "the options window opens", [] { return findWindowNamed ("Audio & Midi Options") != nullptr; },
                  [&]
                  {
                      // Looked at before the tab is clicked, since the names on the first page may
                      // be gone from the screen afterwards; the second page gets a look of its
                      // own.
                      step.look();
                      auto& tabs = ui::findChild<OptionsDialog> (*findWindowNamed ("Audio & Midi Options"))->getTabs();
                      ui::clickCentreOf (*tabs.getTabbedButtonBar().getTabButton (tabs.getTabNames().indexOf ("Default Audio & Midi Patch")));
                  } },
                { "the default patch page shows",
                  []
                  {
                      // The condition is polled, so the window is looked up each time and checked
                      // for null before its tabs are read.
                      auto* window = findWindowNamed ("Audio & Midi Options");
                      auto* options = window != nullptr ? ui::findChild<OptionsDialog> (*window) : nullptr;
                      return options != nullptr && options->getTabs().getCurrentTabName() == "Default Audio & Midi Patch";
                  },
                  [&]
                  {
                      ui::pumpMessages (300);
                      step.look();
                      ui::typeKeysUntilClosed (*findWindowNamed ("Audio & Midi Options"), { "Escape" });
                  } },
                { "the options window closes", [] { return findWindowNamed ("Audio & Midi Options") == nullptr; }, [] {} },
            }));
        }

        // 2. A scan of the VST3 plug-ins in the plug-in manager.
        {
            ReadmeStep step (2, rig);
            // Set by the condition that waits for the window and valid until the window closes.
            // The last entry therefore asks for the window by name and leaves this pointer alone.
            PluginManagerComp* manager = nullptr;
            // The step names the scan button by what it reads at the time.
            const auto quotesScanButton = [&]
            {
                const auto text = manager->getScanButton().getButtonText();
                // When the button's text is not among the quoted names, the comma expression
                // records a failure with that text and then yields false. It is asked before and
                // after the scan, so the step has to quote the button as it reads at both times.
                return readme::quotedNames (step.text).contains (text) || (ADD_FAILURE() << "\"" << text << "\" is not in the step", false);
            };
            ASSERT_TRUE (follow ({
                { "the main window", [] { return true; }, [&] { step.chooseMenuPath ("Options > Plugin Manager"); } },
                { "the plug-in manager opens",
                  [&]
                  {
                      auto* window = dynamic_cast<juce::DialogWindow*> (findWindowNamed ("Plugin Manager"));
                      manager = window != nullptr ? dynamic_cast<PluginManagerComp*> (window->getContentComponent()) : nullptr;
                      return manager != nullptr;
                  },
                  [&]
                  {
                      // The scanner program and the timing are set before the scan button is
                      // clicked, so the scan started from its menu uses them.
                      manager->setScannerExecutable (juce::File (KESTRUM_SCANNER_EXECUTABLE));
                      manager->setScanTiming (50, 4000);
                      step.look();
                      EXPECT_TRUE (quotesScanButton()) << "before a scan";
                      ui::clickCentreOf (manager->getScanButton());
                  } },
                { "the scan menu opens", [] { return ui::findMenuItem ("Scan for new or updated VST3 plug-ins") != nullptr; },
                  [&]
                  {
                      step.look();
                      EXPECT_TRUE (ui::chooseMenuItem ("Scan for new or updated VST3 plug-ins"));
                  } },
                { "the scan ends", [&] { return ! manager->isScanning() && manager->getRows().getNumChildren() == 1; },
                  [&]
                  {
                      // Not scanning was just as true before the scan began, so the condition also
                      // waits for the gain plug-in's one row.
                      step.look();
                      EXPECT_TRUE (quotesScanButton()) << "after a scan";
                      ui::clickCentreOf (*dynamic_cast<juce::DocumentWindow*> (findWindowNamed ("Plugin Manager"))->getCloseButton());
                  } },
                { "the plug-in manager closes", [] { return findWindowNamed ("Plugin Manager") == nullptr; }, [] {} },
            }));
        }

        // 3. A chain with the gain plug-in in it.
        auto& chains = *rig.data().getAudioCore()->getChainManager();
        {
            ReadmeStep step (3, rig);
            // Filled in by the conditions below and used by the actions after them; each is null
            // until its entry has been reached.
            IconButton* addPlugin = nullptr;
            juce::Component* tile = nullptr;
            KsProcessorBase* plugin = nullptr;
            ProcessorView* chainBox = nullptr;
            ChainPlugBox* plugBox = nullptr;
            juce::Point<int> editorAt;
            auto& windows = *rig.ui().getPluginWindowManager();
            // False as long as there is no plug-in yet, so it can be asked at any point of the
            // script.
            const auto editorOpen = [&] { return plugin != nullptr && windows.isPluginWindowOpen (plugin); };
            // On its description, which leaves the mouse to the box (its name
            // would take the double click for a rename).
            const auto doubleClickBox = [&]
            {
                const auto at = ui::screenCentreOf (*findNamed<juce::Label> (*plugBox, "typeLabel"));
                ui::clickAt (at.x, at.y, 1, 2);
            };
            ASSERT_TRUE (follow ({
                { "the chains view", [&] { return rig.ui().getViewMode() == 1; },
                  [&]
                  {
                      // The chains view already shows, as the condition above requires. The key is
                      // pressed all the same, because keyFor() fails when the step does not name
                      // it.
                      press (*rig.window, step.keyFor (AppCommands::chainsView));
                      press (*rig.window, step.keyFor (AppCommands::addNewChain));
                  } },
                { "the chain settings open", [] { return findWindowNamed ("Chain Settings") != nullptr; },
                  [&]
                  {
                      step.look();
                      ui::clickCentreOf (*ui::findButton (*findWindowNamed ("Chain Settings"), "OK"));
                  } },
                { "the chain shows with its add button",
                  [&]
                  {
                      // The button is looked for once there is exactly one chain. The settings
                      // window must be gone too, so that the click is not aimed at a button it may
                      // still cover.
                      addPlugin = chains.getNumChains() == 1 ? findNamed<IconButton> (*rig.ui().getChainView(), "add0") : nullptr;
                      return addPlugin != nullptr && addPlugin->isShowing() && findWindowNamed ("Chain Settings") == nullptr;
                  },
                  [&]
                  {
                      step.look();
                      ui::clickCentreOf (*addPlugin);
                  } },
                { "the plug-in picker opens", [&] { return rig.ui().getPluginMenu() != nullptr && rig.ui().getPluginMenu()->isShowing(); },
                  [&]
                  {
                      ui::pumpMessages (300);
                      step.look();
                      ui::typeKeys (*rig.ui().getPluginMenu(), { "g", "a", "i", "n" });
                  } },
                { "one tile is left",
                  [&]
                  {
                      tile = findTile (*rig.ui().getPluginMenu()->getPluginList().getRootItem(), "Kestrum Test Gain");
                      return tile != nullptr && tile->isShowing();
                  },
                  [&] { ui::clickCentreOf (*tile); } },
                { "the plug-in is in the chain, its editor open (as a plug-in added opens it)",
                  [&]
                  {
                      // The pointer is taken once the chain holds exactly one plug-in, and the
                      // entry waits on until the editor is open as well. The rest of the step
                      // compares against this pointer.
                      plugin = chains.getChain (0)->getNumPlugins() == 1 ? chains.getChain (0)->getPlugin (0) : nullptr;
                      return plugin != nullptr && editorOpen();
                  },
                  [&]
                  {
                      // Off the views, as a user would move it.
                      auto* editor = windows.getPluginWindow (plugin);
                      // Remembered so that the last entry can put the reopened editor back where
                      // it first stood; step 4 places the cue list's window with that position in
                      // mind.
                      editorAt = editor->getScreenPosition();
                      // With the main window at 0, 0 and 1200 by 900 in size, this puts the editor
                      // at 940, 740, so that little of it covers the views that are clicked next.
                      editor->setWindowPosition (rig.window->getScreenBounds().getBottomRight() - juce::Point<int> (260, 160));
                      press (*rig.window, step.keyFor (AppCommands::patchView));
                  } },
                { "the patch view", [&] { return rig.ui().getViewMode() == 3; }, [&] { press (*rig.window, step.keyFor (AppCommands::wireView)); } },
                { "the wire view shows the chain",
                  [&]
                  {
                      // Reset on each poll, so a box found in an earlier try is not kept if the
                      // graph no longer has it. Outside view mode 4, the wire view, graph is null
                      // and the loop does not run.
                      chainBox = nullptr;
                      auto* graph = rig.ui().getViewMode() == 4 ? rig.ui().getGraphView() : nullptr;

                      for (int i = 0; graph != nullptr && i < graph->getNumNodes(); ++i)
                          if (auto* box = dynamic_cast<ProcessorView*> (graph->getNode (i)); box != nullptr && box->getChain() == chains.getChain (0))
                              chainBox = box;

                      return chainBox != nullptr && chainBox->isShowing();
                  },
                  [&]
                  {
                      // The chain stands for its plug-in there: a double click
                      // on its box leaves the plug-in's editor as it was.
                      auto& graph = *rig.ui().getGraphView();

                      for (int i = 0; i < graph.getNumNodes(); ++i)
                          if (auto* box = dynamic_cast<ProcessorView*> (graph.getNode (i)))
                              EXPECT_NE (box->getPlugin(), plugin) << "the chain's plug-in has a box of its own in the wire view";

                      // Ties the README's wording to the behaviour checked here: if the sentence
                      // is reworded, these phrases have to change with it.
                      EXPECT_TRUE (step.text.contains ("wire view a chain is one box") && step.text.contains ("no box there"))
                          << "the step says what the wire view's box of a chain is";
                      const auto title = chainBox->localPointToGlobal (juce::Point<int> (chainBox->getWidth() / 2, 12));
                      ui::clickAt (title.x, title.y, 1, 2);
                      ui::pumpMessages (800); // what a double click opens shows within this
                      EXPECT_TRUE (editorOpen()) << "a double click on the chain's box toggled its plug-in's editor";
                      press (*rig.window, step.keyFor (AppCommands::chainsView));
                  } },
                { "the chains view again, the plug-in's box shown",
                  [&]
                  {
                      // Found anew after the return to the chains view and not carried over from
                      // before the view was changed.
                      plugBox = rig.ui().getViewMode() == 1 ? ui::findChild<ChainPlugBox> (*rig.ui().getChainView()) : nullptr;
                      return plugBox != nullptr && plugBox->isShowing();
                  },
                  [&]
                  {
                      // Where the step says a chain's plug-in's editor opens.
                      EXPECT_TRUE (step.text.contains ("editors open from their boxes in the chains view"));
                      // The editor is still open at this point, so the first double click has to
                      // close it and the second one, after the pause, has to open it again.
                      doubleClickBox();
                  } },
                { "a double click on the plug-in's box closes its editor", [&] { return ! editorOpen(); },
                  [&]
                  {
                      // Clicks inside the double-click time of the last pair
                      // count on as a third and a fourth click, which are no
                      // double click.
                      ui::pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 300);
                      doubleClickBox();
                  } },
                { "another opens it", [&] { return editorOpen(); },
                  [&] { windows.getPluginWindow (plugin)->setWindowPosition (editorAt); } },
            }));
        }

        // 4. A cue list with an audio cue playing the song.
        auto& lists = *rig.data().getCueListManager();
        // These three outlive the block because step 5 plays the cue from the list's window.
        CueList* list = nullptr;
        CueListWindow* listWindow = nullptr;
        AudioCue* audio = nullptr;
        {
            ReadmeStep step (4, rig);
            bool ticked = false;
            EXPECT_TRUE (readme::menuHolds (rig.ui(), "View", "Cue List Panel", &ticked));
            EXPECT_TRUE (ticked) << "the step says the panel is ticked from the start";
            auto* panel = rig.ui().getPanelManager()->cueListsPanel;
            ASSERT_NE (panel, nullptr);
            // No entry below opens or unrolls the panel, so it has to be open from the start for
            // its create button to be clicked.
            ASSERT_FALSE (panel->isRolledUp());

            // Points into the modal file chooser, so it may be used only by the entries that run
            // while that box is open.
            juce::Component* fileName = nullptr;
            ASSERT_TRUE (follow ({
                { "the panel shows", [&] { return panel->isShowing(); },
                  [&]
                  {
                      step.look();
                      ui::clickCentreOf (*findNamed<juce::Component> (*panel, "createbutton"));
                  } },
                { "the list's window opens",
                  [&]
                  {
                      // Waits for exactly one list, the one the click created, and then for that
                      // list's own window.
                      list = lists.getNumCueLists() == 1 ? lists.getCueList (0) : nullptr;
                      listWindow = list != nullptr ? rig.ui().getCueListWindowManager()->findWindow (list) : nullptr;
                      return listWindow != nullptr && listWindow->isShowing();
                  },
                  [&]
                  {
                      // Below the gain's editor, which opened as the plug-in
                      // was added and stays in front of the list's window.
                      listWindow->setBounds (300, 300, 640, 700);
                      ui::pumpMessages (400);
                      step.look();
                      // If no tool carries this tip, nothing is dragged and the script stops at
                      // the next entry, whose cue never appears.
                      auto& toolbar = listWindow->getContent().getToolbar();
                      auto& tree = listWindow->getContent().getCueTree();

                      // The tool as the step names it: by the first line of its tip.
                      for (int i = 0; i < toolbar.getNumItems(); ++i)
                          if (toolbar.getItemComponent (i)->getTooltip().upToFirstOccurrenceOf ("\n", false, false)
                              == "Drag to create an Audio Cue")
                              ui::dragWithPointer (ui::screenCentreOf (*toolbar.getItemComponent (i)),
                                                   tree.localPointToGlobal (juce::Point<int> (120, tree.getHeight() - 40)));
                  } },
                { "a cue holds an audio action, its row shown",
                  [&]
                  {
                      // The dropped tool gives a cue with the audio action inside it, so the
                      // list's one child is a CueGroup and the AudioCue is that group's one child.
                      auto* cue = list->getNumChildren() == 1 ? dynamic_cast<CueGroup*> (list->getChild (0)) : nullptr;
                      audio = cue != nullptr && cue->getNumChildren() == 1 ? dynamic_cast<AudioCue*> (cue->getChild (0)) : nullptr;
                      auto* item = audio != nullptr ? listWindow->getContent().getCueTree().findItemForCue (audio) : nullptr;
                      return item != nullptr && listWindow->getContent().getCueTree().getItemComponent (item) != nullptr;
                  },
                  [&]
                  {
                      auto& tree = listWindow->getContent().getCueTree();
                      ui::clickCentreOf (*tree.getItemComponent (tree.findItemForCue (audio)));
                  } },
                { "the action's pages show", [&] { return listWindow->getContent().getEditorArea().getEditedCue() == audio; },
                  [&]
                  {
                      auto* editor = listWindow->getContent().getEditorArea().getEditor();
                      // The step quotes names from more than one page, and a page's texts can be
                      // seen only while it is the current one, so each gets its own look.
                      editor->setCurrentTabIndex (editor->getTabNames().indexOf ("Cue"));
                      ui::pumpMessages (300);
                      step.look();
                      editor->setCurrentTabIndex (editor->getTabNames().indexOf ("Source"));
                      ui::pumpMessages (300);
                      step.look();
                      ui::clickCentreOf (*ui::findButton (*editor, "Audio File"));
                  } },
                { "the file chooser opens",
                  [&]
                  {
                      auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
                      fileName = box != nullptr && box->isShowing() ? ui::findChild<juce::TextEditor> (*box) : nullptr;
                      return fileName != nullptr && fileName->isShowing();
                  },
                  [&]
                  {
                      ui::clickCentreOf (*fileName);
                      // Select all and delete first, or the path would be added to what the field
                      // already holds.
                      ui::runTool ({ "xdotool", "key", "ctrl+a", "BackSpace" });
                      ui::runTool ({ "xdotool", "type", "--delay", "10", song.getFullPathName() });
                      // Return takes the chooser to the typed file's folder and leaves the bare
                      // name in the field: the full path becomes "Opening.wav". The next entry
                      // waits for that before it clicks Open.
                      ui::runTool ({ "xdotool", "key", "Return" });
                  } },
                { "the chooser points at the song",
                  [&] { return dynamic_cast<juce::TextEditor*> (fileName)->getText() == song.getFileName(); },
                  [&] { ui::clickCentreOf (*ui::findButton (*juce::Component::getCurrentlyModalComponent(), "Open")); } },
                { "the cue holds the song", [&] { return audio->getAudioFileName() == song.getFullPathName() && audio->isLoaded(); }, [] {} },
            }));
        }

        // 5. GO, heard; Stop All by its key; the project saved by its key.
        {
            ReadmeStep step (5, rig);
            const auto saved = rig.folder.getChildFile ("First Show.rack2");
            // The chooser is shared by the whole program, so the current one is kept and put back
            // at the end. The replacement refers to saved, a local of this block, and must not
            // stay in place after it.
            const auto savedChooser = ProjectDialogs::chooseFileToSave;
            // Answers with the same file whatever it is asked, so the save key needs no dialog.
            ProjectDialogs::chooseFileToSave = [&] (const juce::String&, const juce::File&, const juce::String&) { return saved; };
            auto& statusBar = listWindow->getContent().getStatusBar();

            ASSERT_TRUE (follow ({
                { "silence first", [&] { return listener.isQuietFor (20); },
                  [&]
                  {
                      step.look();
                      // Comes before GO, so that what the next entry hears is sound from after the
                      // click.
                      listener.forget();
                      ui::clickCentreOf (statusBar.getGoButton());
                  } },
                { "the song is heard on both outputs", [&] { return listener.heard (0) && listener.heard (1); },
                  [&] { press (*listWindow, step.keyFor (AppCommands::stopAllCues)); } },
                { "silence again", [&] { return ! audio->isPlaying() && listener.isQuietFor (40); },
                  [&] { press (*rig.window, step.keyFor (AppCommands::saveProject)); } },
                { "the project is saved", [&] { return saved.existsAsFile() && ! rig.project().hasUnsavedChanges(); }, [] {} },
            }));

            ProjectDialogs::chooseFileToSave = savedChooser;
        }
    }

    // Symbolic links are not followed by default, so the link to the gain plug-in goes and the
    // bundle it points to stays.
    vst3Folder.deleteRecursively();

    // The scan's results are kept in the settings folder; without this a later test would start
    // with the gain plug-in already listed.
    for (const auto* name : { PluginListFile::fileName, PluginListFile::refusedFileName })
        getSettingsFolderFile (name).deleteFile();
}

// The README's OSC trigger, set up in a cue's "Triggers" tab as it says, fires
// the cue from its own `oscsend` line.
TEST (FirstSteps, TheReadmesOscTriggerFiresTheCue)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    const auto section = readme::section ("Triggering from outside");
    // From the bold heading, which is included, to the first blank line: one paragraph of the
    // section.
    const auto paragraph = section.fromFirstOccurrenceOf ("**A cue's OSC trigger.**", true, false).upToFirstOccurrenceOf ("\n\n", false, false);
    // The first line of the section that starts with oscsend, split at spaces. It must give four
    // parts: the tool, the host, the port and the address, as in a line that ends in "50000
    // /cue/1". A line that also sends arguments has more parts and fails the count below.
    juce::StringArray oscsend;

    for (const auto& line : juce::StringArray::fromLines (section))
        if (line.trim().startsWith ("oscsend") && oscsend.isEmpty())
            oscsend = juce::StringArray::fromTokens (line.trim(), " ", "");

    ASSERT_EQ (oscsend.size(), 4) << "no oscsend line of a cue's trigger";
    const auto address = oscsend[3];
    // The address must also stand in backticks in the paragraph, so that the text tells the user
    // to type the same one the command sends.
    EXPECT_TRUE (paragraph.contains ("`" + address + "`")) << "the example's address is not the one typed: " << address;
    EXPECT_EQ (oscsend[2], juce::String (CueList::defaultOscPort));

    auto* list = rig.data().getCueListManager()->addCueList();
    auto* intro = new CueGroup();
    intro->setName ("Intro");
    intro->setCueNumber ("1");
    intro->setPreWait (60000); // runs until stopped
    list->insertCue (intro, 0, false);
    auto* window = rig.ui().getCueListWindowManager()->show (list);
    window->setBounds (300, 60, 640, 800);
    auto& tree = window->getContent().getCueTree();

    juce::StringArray unseen (readme::quotedNames (paragraph));
    // Reads this list's window alone, unlike ReadmeStep::look(), and takes no command names or
    // menu items as shown.
    const auto look = [&]
    {
        juce::StringArray texts;
        readme::collectShownTexts (*window, texts);

        for (int i = unseen.size(); --i >= 0;)
            if (texts.contains (unseen[i]))
                unseen.remove (i);
    };

    CueOSCTriggerEditor* page = nullptr;
    ASSERT_TRUE (follow ({
        { "the cue's row shows",
          [&] { return window->isShowing() && tree.findItemForCue (intro) != nullptr && tree.getItemComponent (tree.findItemForCue (intro)) != nullptr; },
          [&] { ui::clickCentreOf (*tree.getItemComponent (tree.findItemForCue (intro))); } },
        { "the cue's tabs show", [&] { return window->getContent().getEditorArea().getEditedCue() == intro; },
          [&]
          {
              auto* editor = window->getContent().getEditorArea().getEditor();
              // The cue's tabs are read before "Triggers" is opened; the look in the next entry
              // adds what the trigger's page shows.
              look();
              ui::clickCentreOf (*editor->getTabbedButtonBar().getTabButton (editor->getTabNames().indexOf ("Triggers")));
          } },
        { "the OSC trigger shows",
          [&]
          {
              page = ui::findChild<CueOSCTriggerEditor> (*window->getContent().getEditorArea().getEditor());
              return page != nullptr && page->isShowing();
          },
          [&]
          {
              look();
              ui::clickCentreOf (page->oscTriggerEnable);
          } },
        { "the trigger is on", [&] { return intro->getOscTrigger().isActive(); },
          [&]
          {
              ui::clickCentreOf (page->addressEditor);
              ui::runTool ({ "xdotool", "key", "ctrl+a", "BackSpace" });
              // Types the address taken from the README's command, so the trigger is set to just
              // what that command will send.
              ui::runTool ({ "xdotool", "type", "--delay", "20", address });
              ui::runTool ({ "xdotool", "key", "Return" });
          } },
        // Ticking the trigger is all it takes: the list listens on the port
        // its page shows without the user touching the port.
        { "the address is taken", [&] { return intro->getOscTrigger().getAddressText() == address; }, [] {} },
        { "the list listens", [&] { return list->isOscListening() && list->getOscPort() == CueList::defaultOscPort; },
          [&] { ui::runTool (oscsend); } },
        { "the cue runs", [&] { return intro->isRunning(); }, [] {} },
    })) << list->getOscStatus();

    // Checked after the script, when both looks have been taken; what is left was quoted in the
    // paragraph but never found in the window.
    EXPECT_TRUE (unseen.isEmpty()) << "never on the screen: \"" << unseen.joinIntoString ("\", \"") << "\"";
    // The cue is still in its 60 second pre-wait here, so it is stopped before the rig is taken
    // down.
    rig.data().getCueListManager()->stopAllCues();
}
