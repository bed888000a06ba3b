#include "AppWindowRig.h"
#include "cues/CueGroup.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "support/BuildPaths.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListToolbar.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/CueListWindow.h"
#include "ui/cues/CueListWindowManager.h"

#include <gtest/gtest.h>

// Cues made in a list's window of the running main window by dragging the
// toolbar's tools with the real pointer, as a user builds a show.
namespace
{
struct CueDropsRig : AppWindowRig
{
    CueDropsRig()
    {
        list = lists().addCueList();
        list->setName ("Main Show");
        window->setBounds (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea);
        ui::pumpMessages (300);
        listWindow = ui().getCueListWindowManager()->show (list);
        listWindow->setBounds (340, 120, 600, 700);
    }

    CueListManager& lists() { return *data().getCueListManager(); }
    CueListComponent& view() { return listWindow->getContent(); }
    CueListUi& tree() { return view().getCueTree(); }

    juce::Point<int> tool (int typeId)
    {
        auto& toolbar = view().getToolbar();

        for (int i = 0; i < toolbar.getNumItems(); ++i)
            if (toolbar.getItemId (i) == typeId)
                return ui::screenCentreOf (*toolbar.getItemComponent (i));

        ADD_FAILURE() << "no tool " << typeId;
        return {};
    }

    // The row the tree has laid out for the cue, once it has; null until then.
    juce::Component* shownRow (const Cue* cue)
    {
        auto* item = tree().findItemForCue (cue);
        auto* row = item != nullptr ? tree().getItemComponent (item) : nullptr;
        return row != nullptr && row->getY() == item->getItemPosition (false).getY() ? row : nullptr;
    }

    bool shows (const Cue* cue) { return ui::pumpUntil ([&] { return shownRow (cue) != nullptr; }); }

    // On the screen: the middle of the cue's row, and a point in the empty
    // part of the tree below every row.
    juce::Point<int> middleOf (const Cue* cue)
    {
        auto* item = tree().findItemForCue (cue);
        const auto row = item->getItemPosition (true);
        return tree().localPointToGlobal (juce::Point<int> (row.getX() + 80, row.getY() + item->getItemHeight() / 2));
    }

    juce::Point<int> belowTheRows() { return tree().localPointToGlobal (juce::Point<int> (120, tree().getHeight() - 40)); }

    juce::StringArray topLevel() const
    {
        juce::StringArray rows;

        for (int i = 0; i < list->getNumChildren(); ++i)
            rows.add (list->getChild (i)->getCueNumber() + " " + list->getChild (i)->getDisplayName() + " ("
                      + juce::String (list->getChild (i)->getNumChildren()) + ")");

        return rows;
    }

    CueList* list = nullptr;
    CueListWindow* listWindow = nullptr;
};

constexpr int midiSendTool = 23, commentTool = 27;
} // namespace

// Two Midi Sends dropped below the rows make "1 Cue 1" and "2 Cue 2", each
// open, showing its action. A Comment dragged onto the row of "Cue 2" goes
// into it as its second action, the marker framing that row meanwhile; onto
// "Cue 1" in the tree's top row it goes first in that cue.
TEST (CueDropsInTheApplication, AToolDroppedOnAnOpenCueGoesIntoIt)
{
    KS_REQUIRE_DISPLAY();
    CueDropsRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.listWindow->isShowing() && rig.tree().isShowing(); }));
    ui::pumpMessages (300);

    for (int made = 1; made <= 2; ++made)
    {
        ui::dragWithPointer (rig.tool (midiSendTool), rig.belowTheRows());
        ASSERT_TRUE (ui::pumpUntil ([&] { return rig.list->getNumChildren() == made; })) << rig.topLevel().joinIntoString (", ");
        auto* cue = rig.list->getChild (made - 1);
        ASSERT_EQ (cue->getNumChildren(), 1);
        ASSERT_TRUE (rig.shows (static_cast<CueGroup*> (cue)->getChild (0)));
    }

    EXPECT_EQ (rig.topLevel(), juce::StringArray ({ "1 Cue 1 (1)", "2 Cue 2 (1)" }));
    auto* first = static_cast<CueGroup*> (rig.list->getChild (0));
    auto* second = static_cast<CueGroup*> (rig.list->getChild (1));
    ASSERT_TRUE (rig.tree().findItemForCue (second)->isOpen());

    // While the Comment hangs over the row of "Cue 2", the marker frames that
    // row and stands below its last action, where the Comment will go.
    const auto secondRow = rig.tree().findItemForCue (second)->getItemPosition (true);
    const auto rowOnScreen = rig.tree().localAreaToGlobal (secondRow.withHeight (rig.tree().findItemForCue (second)->getItemHeight()));
    const auto lastAction = rig.tree().localAreaToGlobal (rig.tree().findItemForCue (second->getChild (0))->getItemPosition (true));
    const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("cue-drop-into-open-cue.png");
    juce::Image shot;

    ui::dragWithPointer (rig.tool (commentTool), rig.middleOf (second), 8, [&] {
        shot = ui::takeScreenshotShowing (png, [&] (const juce::Image& image) {
            return ui::coloursMatch (image.getPixelAt (rowOnScreen.getX() + 1, rowOnScreen.getCentreY()), CueListUi::dropMarker, 40)
                && ui::coloursMatch (image.getPixelAt (rowOnScreen.getRight() - 40, lastAction.getBottom()), CueListUi::dropMarker, 40);
        });
    });

    EXPECT_TRUE (shot.isValid()) << "the marker did not frame the open cue's row";
    ASSERT_TRUE (ui::pumpUntil ([&] { return second->getNumChildren() == 2; })) << rig.topLevel().joinIntoString (", ");
    EXPECT_EQ (second->getChild (0)->getTypeId(), midiSendTool);
    EXPECT_EQ (second->getChild (1)->getTypeId(), commentTool);
    EXPECT_EQ (rig.topLevel(), juce::StringArray ({ "1 Cue 1 (1)", "2 Cue 2 (2)" }));
    EXPECT_TRUE (rig.shows (second->getChild (1)));

    ui::dragWithPointer (rig.tool (commentTool), rig.middleOf (first));
    ASSERT_TRUE (ui::pumpUntil ([&] { return first->getNumChildren() == 2; })) << rig.topLevel().joinIntoString (", ");
    EXPECT_EQ (first->getChild (0)->getTypeId(), commentTool);
    EXPECT_EQ (first->getChild (1)->getTypeId(), midiSendTool);
    EXPECT_EQ (rig.list->getNumChildren(), 2);
}
