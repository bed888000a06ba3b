#include "CueListRig.h"
#include "support/ChangeCount.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListPropertiesWindow.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/CueListUiItem.h"
#include "ui/cues/CueListWindow.h"
#include "ui/cues/CueListWindowManager.h"

#include <gtest/gtest.h>

// The cue list windows as real windows on the test's own screen (there is no
// main window here: they stand on the desktop by themselves), and how their
// manager writes and reads them in a workspace's tree.
namespace
{
struct WindowRig : CueListRig
{
    WindowRig()
    {
        second = manager().addCueList();
        intro = addGroup (*list, "Intro");
        addAction (*intro, "Lights");
        ui::pumpMessages (20);
    }

    ~WindowRig() { windows.reset(); }

    CueListUiItem& row (CueListWindow& window, const Cue* cue)
    {
        return *window.getContent().getCueTree().findItemForCue (cue);
    }

    // One workspace capture into a fresh tree.
    juce::ValueTree capture()
    {
        juce::ValueTree tree ("CueListWindows");
        windows->saveToWorkspace (tree);
        return tree;
    }

    CueList* second = nullptr;
    CueGroup* intro = nullptr;
    std::unique_ptr<CueListWindowManager> windows = std::make_unique<CueListWindowManager> (&manager(), data.get());
};

juce::Rectangle<int> screenArea()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}

juce::ValueTree entryFor (const juce::ValueTree& tree, const CueList& list)
{
    for (const auto& child : tree)
        if ((int) child["CueListId"] == list.getUid())
            return child;

    return {};
}
} // namespace

// A list's window opens centred at its content's size, black, named after
// the list, on the screen; a second show neither adds a window nor moves it,
// and it cannot be made smaller than 480 x 480 by its border.
TEST (CueListWindow, OpensOnceCentredAndKeepsItsMinimumSize)
{
    KS_REQUIRE_DISPLAY();
    WindowRig rig;
    KS_REQUIRE_CUE_RIG (rig);

    auto* window = rig.windows->show (rig.list);
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (ui::pumpUntil ([&] { return window->isShowing() && ui::windowIdOf (*window) != 0; }));
    EXPECT_EQ (rig.windows->getNumWindows(), 1);
    EXPECT_EQ (window->getName(), rig.list->getDisplayName());
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0xff000000));
    EXPECT_EQ (window->getContent().getCueList(), rig.list);
    EXPECT_EQ (window->getContent().getWidth(), 600);
    EXPECT_EQ (window->getContent().getHeight(), 750);
    EXPECT_LE (std::abs (window->getScreenBounds().getCentreX() - screenArea().getCentreX()), 1);
    EXPECT_LE (std::abs (window->getScreenBounds().getCentreY() - screenArea().getCentreY()), 1);
    EXPECT_EQ (window->getConstrainer(), window);
    EXPECT_EQ (window->getDesktopWindowStyleFlags() & juce::ComponentPeer::windowAppearsOnTaskbar, 0);

    window->setTopLeftPosition (40, 30);
    EXPECT_EQ (rig.windows->show (rig.list), window);
    EXPECT_EQ (rig.windows->getNumWindows(), 1);
    EXPECT_EQ (window->getPosition(), juce::Point<int> (40, 30));

    // Dragged by its bottom-right border far up and left.
    const auto corner = window->getScreenBounds().getBottomRight() - juce::Point<int> (2, 2);
    ui::dragWithPointer (corner, corner - juce::Point<int> (500, 500), 8);
    ASSERT_TRUE (ui::pumpUntil ([&] { return window->getHeight() < 700; }));
    EXPECT_EQ (window->getWidth(), 480);
    EXPECT_EQ (window->getHeight(), 480);

    // The other list gets a window of its own.
    EXPECT_NE (rig.windows->show (rig.second), window);
    EXPECT_EQ (rig.windows->getNumWindows(), 2);
}

// Closed by its close button, a window hands its place, size and open groups
// to its list; shown again it comes back as it was. Renaming the list names
// the window at once.
TEST (CueListWindow, ComesBackAsItWasClosedAndFollowsTheListsName)
{
    KS_REQUIRE_DISPLAY();
    WindowRig rig;
    KS_REQUIRE_CUE_RIG (rig);

    auto* window = rig.windows->show (rig.list);
    ASSERT_TRUE (ui::pumpUntil ([&] { return window->isShowing(); }));
    window->setBounds (70, 60, 530, 620);
    rig.row (*window, rig.intro).setOpen (true);

    auto* close = window->getCloseButton();
    ASSERT_NE (close, nullptr);
    ui::clickAt (ui::screenCentreOf (*close).x, ui::screenCentreOf (*close).y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.windows->getNumWindows() == 0; }));
    EXPECT_EQ (rig.windows->findWindow (rig.list), nullptr);

    const auto stored = rig.list->getViewState();
    EXPECT_TRUE (stored.hasType ("CueListWindowState"));
    EXPECT_TRUE (stored["WindowState"].toString().isNotEmpty());
    EXPECT_TRUE (stored["CueListOpennessState"].toString().isNotEmpty());

    window = rig.windows->show (rig.list);
    ASSERT_TRUE (ui::pumpUntil ([&] { return window->isShowing(); }));
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (70, 60, 530, 620));
    EXPECT_TRUE (rig.row (*window, rig.intro).isOpen());

    // The settings edit the name as it is typed.
    CueListPropertiesWindow settings (rig.list, rig.data.get());
    auto* nameEditor = dynamic_cast<juce::TextEditor*> (ui::findChild<juce::TextEditor> (settings));
    ASSERT_NE (nameEditor, nullptr);
    nameEditor->setText ("Act One", true);
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.list->getDisplayName() == "Act One"; }));
    EXPECT_TRUE (ui::pumpUntil ([&] { return window->getName() == "Act One"; }));
}

// A capture writes one entry per list in the lists' order, with the open
// window's layout, and replaces what the tree held, so a workspace updated
// again does not grow.
TEST (CueListWindowManager, SavesOneEntryPerListIntoTheWorkspace)
{
    KS_REQUIRE_DISPLAY();
    WindowRig rig;
    KS_REQUIRE_CUE_RIG (rig);

    auto* window = rig.windows->show (rig.list);
    ASSERT_TRUE (ui::pumpUntil ([&] { return window->isShowing(); }));
    window->setBounds (90, 80, 500, 600);
    rig.windows->setSelectedLiveListId (rig.second->getUid());

    auto tree = rig.capture();
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ ((int) tree["SelectedLiveListId"], rig.second->getUid());

    const auto first = tree.getChild (0);
    EXPECT_TRUE (first.hasType ("CueListWorkspaceEntry"));
    EXPECT_EQ ((int) first["CueListId"], rig.list->getUid());
    EXPECT_TRUE ((bool) first["ListVisible"]);
    const auto state = first.getChildWithName ("CueListWindowState");
    ASSERT_TRUE (state.isValid());
    EXPECT_EQ (state["WindowState"].toString(), window->getWindowStateAsString());
    EXPECT_TRUE (state.hasProperty ("CueListOpennessState"));

    // The list that never had a window: closed, with no layout.
    const auto other = tree.getChild (1);
    EXPECT_EQ ((int) other["CueListId"], rig.second->getUid());
    EXPECT_FALSE ((bool) other["ListVisible"]);
    EXPECT_EQ (other.getNumChildren(), 0);

    rig.windows->saveToWorkspace (tree);
    rig.windows->saveToWorkspace (tree);
    EXPECT_EQ (tree.getNumChildren(), 2);
}

// Restoring reads every entry in order: a window captured closed closes and
// its list keeps that window's own last layout; one captured open opens at its
// stored place, also when it was open already; unknown ids are skipped, and
// of two entries of one list (older files) the last decides.
TEST (CueListWindowManager, RestoresTheWindowsOfAWorkspace)
{
    KS_REQUIRE_DISPLAY();
    WindowRig rig;
    KS_REQUIRE_CUE_RIG (rig);

    auto* window = rig.windows->show (rig.list);
    ASSERT_TRUE (ui::pumpUntil ([&] { return window->isShowing(); }));
    window->setBounds (100, 90, 520, 640);
    const auto openAt = rig.capture(); // list open at (100, 90), second closed

    // Now the second open somewhere else, the first moved and closed.
    auto* secondWindow = rig.windows->show (rig.second);
    ASSERT_TRUE (ui::pumpUntil ([&] { return secondWindow->isShowing(); }));
    secondWindow->setBounds (300, 200, 490, 500);
    window->setBounds (20, 20, 600, 600);
    rig.windows->closeWindow (window);
    const auto swapped = rig.capture();
    secondWindow->setBounds (310, 210, 495, 505); // moved after the capture

    ChangeCount changes (*rig.windows);
    rig.windows->restoreFromWorkspace (openAt);
    EXPECT_EQ (changes.take(), 1);
    window = rig.windows->findWindow (rig.list);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (100, 90, 520, 640));
    EXPECT_EQ (rig.windows->findWindow (rig.second), nullptr);
    // The closed window's own last place, not the captured one.
    EXPECT_EQ (juce::Rectangle<int>::fromString (rig.second->getViewState()["WindowState"].toString()),
               juce::Rectangle<int> (310, 210, 495, 505));

    // Open already and moved: back to the stored place.
    window->setBounds (5, 5, 600, 600);
    rig.windows->restoreFromWorkspace (swapped);
    EXPECT_EQ (rig.windows->findWindow (rig.list), nullptr);
    secondWindow = rig.windows->findWindow (rig.second);
    ASSERT_NE (secondWindow, nullptr);
    EXPECT_EQ (secondWindow->getBounds(), juce::Rectangle<int> (300, 200, 490, 500));
    secondWindow->setBounds (1, 1, 600, 600);
    rig.windows->restoreFromWorkspace (swapped);
    EXPECT_EQ (secondWindow->getBounds(), juce::Rectangle<int> (300, 200, 490, 500));
    EXPECT_EQ (rig.windows->getNumWindows(), 1);

    // An older file's tree: two entries of the first list (the second one
    // open) and one of a list that is gone.
    juce::ValueTree older ("CueListWindows");
    auto closedEntry = entryFor (swapped, *rig.list).createCopy();
    auto openEntry = entryFor (openAt, *rig.list).createCopy();
    auto unknown = openEntry.createCopy();
    unknown.setProperty ("CueListId", 987654, nullptr);
    older.appendChild (unknown, nullptr);
    older.appendChild (closedEntry, nullptr);
    older.appendChild (openEntry, nullptr);
    older.setProperty ("SelectedLiveListId", rig.list->getUid(), nullptr);
    rig.windows->restoreFromWorkspace (older);
    EXPECT_NE (rig.windows->findWindow (rig.list), nullptr);
    EXPECT_NE (rig.windows->findWindow (rig.second), nullptr); // no entry: left as it was
    EXPECT_EQ (rig.windows->getNumWindows(), 2);
    EXPECT_EQ (rig.windows->getSelectedLiveListId(), rig.list->getUid());
    EXPECT_EQ (changes.take(), 1);

    // An empty tree changes no window and shows no live list.
    rig.windows->restoreFromWorkspace (juce::ValueTree ("CueListWindows"));
    EXPECT_EQ (rig.windows->getNumWindows(), 2);
    EXPECT_EQ (rig.windows->getSelectedLiveListId(), 0);
    EXPECT_EQ (changes.take(), 1);
}

// A deleted list's window goes at the cue list manager's next change
// message, without a trace; the others stay. The manager going deletes the
// rest.
TEST (CueListWindowManager, DeletesTheWindowOfADeletedList)
{
    KS_REQUIRE_DISPLAY();
    WindowRig rig;
    KS_REQUIRE_CUE_RIG (rig);

    rig.windows->show (rig.list);
    auto* kept = rig.windows->show (rig.second);
    juce::Component::SafePointer<juce::Component> gone (rig.windows->findWindow (rig.list));

    ASSERT_TRUE (rig.manager().removeCueList (0));
    ASSERT_TRUE (ui::pumpUntil ([&] { return gone == nullptr; }));
    EXPECT_EQ (rig.windows->getNumWindows(), 1);
    EXPECT_EQ (rig.windows->getWindow (0), kept);

    juce::Component::SafePointer<juce::Component> last (kept);
    rig.windows.reset();
    EXPECT_EQ (last, nullptr);
}
