#include "AppWindowRig.h"
#include "app/commands/AppCommands.h"
#include "app/commands/KeyMappingsFile.h"
#include "processors/chains/ChainManager.h"
#include "project/KsProject.h"
#include "ui/options/ShortcutEditor.h"
#include "ui/options/program/ProgramOptionsWindow.h"
#include "ui/options/project/ProjectOptionsWindow.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

// The program options, the project options and the keyboard shortcuts from
// the running main window's menus: modal dialogs over it, and what each
// leaves behind when it closes.
namespace
{
const juce::Colour programPageColour { 0xff3b3b3b };

// Opens the command's dialog from the menu bar's model, runs the check on
// it and closes it with Escape; false when no dialog of that name came.
bool inDialog (AppWindowRig& rig, juce::CommandID command, const juce::String& title, const std::function<void (juce::Component&)>& check)
{
    bool seen = false;
    ui::whenModal ([&] (juce::Component& modal)
    {
        seen = modal.getName() == title;
        EXPECT_EQ (modal.getName(), title);
        EXPECT_TRUE (rig.ui().isCurrentlyBlockedByAnotherModalComponent());
        check (modal);
        ui::typeKeysUntilClosed (modal, { "Escape" });
    });

    rig.commands.invokeDirectly (command, true);
    return ui::pumpUntil ([&] { return seen && juce::Component::getCurrentlyModalComponent() == nullptr; }, 30000) && seen;
}
} // namespace

// "Program Options" on "General" reads on its dark page (the screenshot a
// reader looks at); switching the tooltips off there leaves none once the
// dialog has closed.
TEST (ProgramOptionsInTheApplication, ShowsItsPagesAndTheTooltipsFollowWhenItCloses)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    ASSERT_NE (rig.ui().getTooltipWindow(), nullptr);

    auto info = rig.commands.getCommandForID (AppCommands::programOptions);
    ASSERT_NE (info, nullptr);

    ASSERT_TRUE (inDialog (rig, AppCommands::programOptions, "Program Options", [&] (juce::Component& modal)
    {
        auto* window = ui::findChild<ProgramOptionsWindow> (modal);
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getWidth(), 600);
        EXPECT_EQ (window->getHeight(), 500);
        auto* general = window->getTabs().getTabContentComponent (0);
        ASSERT_TRUE (ui::pumpUntil ([&] { return general->isShowing(); }));

        const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("program-options.png");
        const auto screen = ui::takeScreenshotShowing (png, [&] (const juce::Image& image)
        {
            const auto spot = general->getScreenBounds().getBottomRight() - juce::Point<int> (20, 20);
            return ui::coloursMatch (image.getPixelAt (spot.x, spot.y), programPageColour);
        });
        ASSERT_TRUE (screen.isValid());

        for (auto* c : general->getChildren())
        {
            if (! c->isVisible())
                continue;

            SCOPED_TRACE (c->getComponentID());
            EXPECT_TRUE (general->getLocalBounds().contains (c->getBounds()));

            if (auto* label = dynamic_cast<juce::Label*> (c))
            {
                EXPECT_TRUE (ui::labelTextFits (*label));
            }

            if (dynamic_cast<juce::Slider*> (c) == nullptr)
            {
                EXPECT_GE (ui::strongestContrast (screen, c->getScreenBounds(), programPageColour), 4.5);
            }
        }

        window->getTabs().setCurrentTabIndex (1);
        auto* tips = dynamic_cast<juce::Button*> (window->getTabs().getTabContentComponent (1)->findChildWithID ("showToolTips"));
        ASSERT_NE (tips, nullptr);
        ASSERT_TRUE (ui::pumpUntil ([&] { return tips->isShowing(); }));
        const auto at = ui::screenCentreOf (*tips);
        ui::clickAt (tips->getScreenX() + 10, at.y);
        EXPECT_TRUE (ui::pumpUntil ([&] { return ! tips->getToggleState(); }));
        EXPECT_NE (rig.ui().getTooltipWindow(), nullptr) << "the setting takes effect when the window closes";
    }));

    EXPECT_EQ (rig.ui().getTooltipWindow(), nullptr);
}

// "Project Options" edits the open project, and "Edit Keyboard Shortcuts"
// gives "Add New Chain" F9, which works at once, is written to the key file
// when the dialog has closed, and gives way to the defaults on a reset.
TEST (ProgramOptionsInTheApplication, ProjectOptionsAndShortcutsFromTheMenus)
{
    KS_REQUIRE_DISPLAY();
    const auto keyFile = KeyMappingsFile::getFile();
    keyFile.deleteFile();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    ASSERT_FALSE (rig.project().hasUnsavedChanges());

    ASSERT_TRUE (inDialog (rig, AppCommands::projectOptions, "Project Options", [&] (juce::Component& modal)
    {
        auto* window = ui::findChild<ProjectOptionsWindow> (modal);
        ASSERT_NE (window, nullptr);
        auto* sip = dynamic_cast<juce::Button*> (window->getTabs().getTabContentComponent (0)->findChildWithID ("soloModeSIPButton"));
        ASSERT_NE (sip, nullptr);
        ASSERT_TRUE (ui::pumpUntil ([&] { return sip->isShowing(); }));
        ui::clickAt (sip->getScreenX() + 10, ui::screenCentreOf (*sip).y);
        EXPECT_TRUE (ui::pumpUntil ([&] { return rig.project().getUseSIPmode(); }));
    }));
    EXPECT_TRUE (rig.project().hasUnsavedChanges());

    auto& mappings = *rig.commands.getKeyMappings();
    const juce::KeyPress f9 (juce::KeyPress::F9Key);
    ASSERT_TRUE (inDialog (rig, AppCommands::keyboardShortcuts, "Edit Keyboard Shortcuts", [&] (juce::Component& modal)
    {
        auto* editor = ui::findChild<ShortcutEditor> (modal);
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 500);
        EXPECT_EQ (editor->getHeight(), 600);
        mappings.addKeyPress (AppCommands::addNewChain, f9);
    }));

    // F9 now asks for the new chain's settings, and OK adds it.
    const auto chains = rig.data().getAudioCore()->getChainManager()->getNumChains();
    bool asked = false;
    ui::whenModal ([&] (juce::Component& modal)
    {
        asked = modal.getName() == "Chain Settings";
        EXPECT_EQ (modal.getName(), "Chain Settings");

        if (auto* ok = ui::findButton (modal, "OK"))
            ok->triggerClick();
        else
            modal.exitModalState (0);
    });
    ui::typeKeys (*rig.window, { "F9" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.data().getAudioCore()->getChainManager()->getNumChains() == chains + 1; }, 20000));
    EXPECT_TRUE (asked);

    const auto xml = juce::parseXML (keyFile);
    ASSERT_NE (xml, nullptr) << "the mappings are written when the dialog has closed";
    EXPECT_EQ (xml->getStringAttribute ("basedOnDefaults"), "1");
    EXPECT_TRUE (keyFile.loadFileAsString().contains ("F9")) << keyFile.loadFileAsString();

    mappings.resetToDefaultMappings();
    EXPECT_FALSE (mappings.containsMapping (AppCommands::addNewChain, f9));
    EXPECT_TRUE (mappings.containsMapping (AppCommands::liveCueListView, juce::KeyPress (juce::KeyPress::F6Key)));
}

namespace
{
// The row of a command in the shortcut editor's tree.
juce::TreeViewItem* findCommandRow (juce::TreeView& tree, juce::CommandID command)
{
    auto* root = tree.getRootItem();

    for (int c = 0; root != nullptr && c < root->getNumSubItems(); ++c)
        for (int i = 0; i < root->getSubItem (c)->getNumSubItems(); ++i)
            if (auto* row = root->getSubItem (c)->getSubItem (i); row->getUniqueName() == juce::String ((int) command) + "_id")
                return row;

    return nullptr;
}

// What the editor draws in a row of the tree (the command's name and its key
// buttons), inside the tree's own row component.
juce::Component* rowContent (juce::TreeView& tree, juce::TreeViewItem& item)
{
    auto* row = tree.getItemComponent (&item);

    while (row != nullptr && row->getNumChildComponents() == 1 && row->getChildComponent (0)->getNumChildComponents() > 0)
        row = row->getChildComponent (0);

    return row;
}

// The dialog's modal box of that title, once it is the modal one.
juce::Component* waitForModalNamed (const juce::String& title)
{
    juce::Component* found = nullptr;
    ui::pumpUntil ([&]
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        found = modal != nullptr && modal->getName() == title ? modal : nullptr;
        return found != nullptr;
    }, 15000);
    return found;
}
} // namespace

// The shortcut editor reads on its dark page: category, command names, keys
// and the add marks. Its question "re-assign this key?" stays in front of
// the editor even after a click on the editor, and its "Re-assign" takes the
// key: Ctrl+P goes from "Performance Monitor" to "Plugin Manager". (The key
// reaches the key box in-process: a real one is taken by whichever window
// the pointer is over.)
TEST (ProgramOptionsInTheApplication, TheShortcutEditorReadsAndItsQuestionStaysInFront)
{
    KS_REQUIRE_DISPLAY();
    const auto keyFile = KeyMappingsFile::getFile();
    keyFile.deleteFile();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto& mappings = *rig.commands.getKeyMappings();
    const juce::KeyPress ctrlP ('p', juce::ModifierKeys::commandModifier, 0);
    ASSERT_TRUE (mappings.containsMapping (AppCommands::performanceMonitor, ctrlP));

    ASSERT_TRUE (inDialog (rig, AppCommands::keyboardShortcuts, "Edit Keyboard Shortcuts", [&] (juce::Component& modal)
    {
        // A failure leaves no box above the editor, which then closes.
        const juce::ScopeGuard closeBoxes { [&]
        {
            for (int i = 0; i < 5; ++i)
            {
                auto* box = juce::Component::getCurrentlyModalComponent();

                if (box == nullptr || box == &modal)
                    break;

                box->exitModalState (0);
                ui::pumpMessages (100);
            }
        } };

        auto* editor = ui::findChild<ShortcutEditor> (modal);
        ASSERT_NE (editor, nullptr);
        auto* tree = ui::findChild<juce::TreeView> (editor->getMappingEditor());
        ASSERT_NE (tree, nullptr);
        ASSERT_TRUE (ui::pumpUntil ([&] { return tree->isShowing(); }));

        // The first category and its first commands, each row's name part
        // and its buttons (keys and the add mark).
        auto* category = tree->getRootItem()->getSubItem (0);
        ASSERT_NE (category, nullptr);
        // The tree makes its rows' components on its next update, which a
        // loaded machine may not have reached yet.
        ASSERT_TRUE (ui::pumpUntil ([&]
        {
            for (int i = 0; i < juce::jmin (2, category->getNumSubItems()); ++i)
                if (rowContent (*tree, *category->getSubItem (i)) == nullptr)
                    return false;

            return true;
        }));
        const auto categoryArea = tree->localAreaToGlobal (category->getItemPosition (true)).withWidth (150);
        juce::Array<juce::Rectangle<int>> areas { categoryArea };

        for (int i = 0; i < juce::jmin (2, category->getNumSubItems()); ++i)
        {
            auto* row = rowContent (*tree, *category->getSubItem (i));
            ASSERT_NE (row, nullptr);
            areas.add (row->getScreenBounds().withWidth (150));

            for (auto* child : row->getChildren())
                if (child->isVisible())
                    areas.add (child->getScreenBounds());
        }

        const auto shot = ui::takeScreenshotShowing (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("shortcut-editor.png"),
                                                     [&] (const juce::Image& image)
        {
            return ui::coloursMatch (image.getPixelAt (categoryArea.getRight() + 20, categoryArea.getCentreY()), UiColours::dialogBackground);
        });
        ASSERT_TRUE (shot.isValid());

        for (const auto& area : areas)
        {
            EXPECT_GE (ui::strongestContrast (shot, area, UiColours::dialogBackground), 4.5) << area.toString();
        }

        // The add mark of "Plugin Manager", then Ctrl+P in the key box and
        // its OK.
        auto* pluginManagerRow = findCommandRow (*tree, AppCommands::pluginManager);
        ASSERT_NE (pluginManagerRow, nullptr);
        tree->scrollToKeepItemVisible (pluginManagerRow);
        ui::pumpMessages (100);
        auto* row = rowContent (*tree, *pluginManagerRow);
        ASSERT_NE (row, nullptr);
        auto* add = row->getChildComponent (row->getNumChildComponents() - 1);
        ASSERT_NE (add, nullptr);
        ui::clickCentreOf (*add);

        auto* keyBox = waitForModalNamed ("New key-mapping");
        ASSERT_NE (keyBox, nullptr);
        ui::pressKey (*keyBox, ctrlP);
        auto* ok = ui::findButton (*keyBox, "OK");
        ASSERT_NE (ok, nullptr);
        ui::clickCentreOf (*ok);

        auto* question = waitForModalNamed ("Change key-mapping");
        ASSERT_NE (question, nullptr);
        auto* reassign = ui::findButton (*question, "Re-assign");
        ASSERT_NE (reassign, nullptr);
        ui::pumpMessages (200);

        // A click on the editor, which the question blocks, must not bury it.
        ui::clickAt (categoryArea.getX() + 60, categoryArea.getCentreY());
        ui::pumpMessages (300);
        ui::takeScreenshot (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("shortcut-editor-question.png"));
        ui::clickCentreOf (*reassign);
        EXPECT_TRUE (ui::pumpUntil ([&] { return mappings.containsMapping (AppCommands::pluginManager, ctrlP); }, 10000))
            << "\"Re-assign\" could not be reached";
        EXPECT_FALSE (mappings.containsMapping (AppCommands::performanceMonitor, ctrlP));
    }));

    keyFile.deleteFile();
}
