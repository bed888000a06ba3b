#include "CueListRig.h"
#include "ui/cues/CueListPanel.h"
#include "ui/cues/CueListWindow.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/toolkit/looks/KestrumLook.h"

#include <gtest/gtest.h>

// The cue lists panel in a real window, clicked with the pointer.
namespace
{
struct PanelRig : CueListRig
{
    PanelRig()
    {
        // The manager's own name prompt, answered from the rig's script.
        manager().askName = ProjectDialogs::askName;
        panel.setLookAndFeel (&look);
    }
    ~PanelRig()
    {
        shown.reset();
        panel.setLookAndFeel (nullptr);
        windows.deleteAllWindows();
    }

    void click (juce::Component& c, int clicks = 1)
    {
        const auto p = ui::screenCentreOf (c);
        ui::clickAt (p.x, p.y, 1, clicks);
    }

    void clickRow (int row, int clicks = 1)
    {
        auto& box = panel.getListBox();
        const auto area = box.getRowPosition (row, false);
        const auto p = box.localPointToGlobal (area.getCentre());
        ui::clickAt (p.x, p.y, 1, clicks);
    }

    KestrumLook look;
    CueListWindowManager windows { &manager(), data.get() };
    CueListPanel panel { data.get(), &manager(), &windows };
    std::unique_ptr<ui::TestWindow> shown;
};
} // namespace

// The list box above the bar of add, rename and delete, at 200 x 200.
TEST (CueListPanel, HoldsTheListAboveItsThreeButtons)
{
    PanelRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    auto& panel = rig.panel;

    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 200, 200));
    EXPECT_EQ (childNamed (panel, "cueListBox"), &panel.getListBox());
    EXPECT_EQ (panel.getListBox().getBounds(), juce::Rectangle<int> (2, 2, 196, 166));
    auto* bar = childNamed (panel, "buttonBar");
    ASSERT_NE (bar, nullptr);
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (2, 169, 196, 29));
    ASSERT_EQ (bar->getNumChildComponents(), 3);

    const char* tooltips[] = { "Add new cue list", "Rename the selected cue list", "Delete the selected cue list" };

    for (int i = 0; i < 3; ++i)
    {
        auto* button = dynamic_cast<juce::Button*> (bar->getChildComponent (i));
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getTooltip(), juce::String (tooltips[i]));
        EXPECT_NEAR (button->getX(), i * bar->getWidth() / 3, 3);
    }

    EXPECT_EQ (panel.getListBox().getModel(), &panel);
    EXPECT_EQ (panel.getNumRows(), 1);
}

// Add shows a row and opens its window; a double-click opens a list's window;
// delete with "Yes" takes row and window; rename and delete with no row
// selected do nothing and ask nothing.
TEST (CueListPanel, AddsRenamesDeletesAndOpensLists)
{
    KS_REQUIRE_DISPLAY();
    PanelRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    rig.panel.setSize (240, 300);
    rig.shown = std::make_unique<ui::TestWindow> (rig.panel, &rig.look, juce::Point<int> (20, 20));
    auto* bar = childNamed (rig.panel, "buttonBar");
    auto& add = *bar->getChildComponent (0);
    auto& rename = *bar->getChildComponent (1);
    auto& remove = *bar->getChildComponent (2);

    // Nothing selected.
    rig.click (rename);
    rig.click (remove);
    ui::pumpMessages (100);
    EXPECT_TRUE (rig.questions.isEmpty());
    EXPECT_EQ (rig.manager().getNumCueLists(), 1);

    rig.click (add);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.panel.getNumRows() == 2; }));
    auto* added = rig.manager().getCueList (1);
    auto* window = rig.windows.findWindow (added);
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getName(), "Cue List 2");

    // A double-click on the first row opens its list.
    rig.clickRow (0, 2);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.windows.findWindow (rig.list) != nullptr; }));
    EXPECT_EQ (rig.panel.getListBox().getSelectedRow(), 0);

    // Renamed through the name prompt.
    rig.typedName = "Main";
    rig.click (rename);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.list->getDisplayName() == "Main"; }));
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.windows.findWindow (rig.list)->getName() == "Main"; }));

    // Deleted, after "Yes".
    juce::Component::SafePointer<juce::Component> addedWindow (window);
    rig.clickRow (1);
    rig.questions.clear();
    rig.click (remove);
    ASSERT_TRUE (ui::pumpUntil ([&] { return addedWindow == nullptr; }));
    EXPECT_EQ (rig.questions.size(), 1);
    EXPECT_EQ (rig.manager().getNumCueLists(), 1);
    EXPECT_EQ (rig.panel.getNumRows(), 1);
    EXPECT_EQ (rig.windows.getNumWindows(), 1);
}
