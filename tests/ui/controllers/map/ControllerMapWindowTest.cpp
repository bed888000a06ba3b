#include "../ControllerEditorRig.h"
#include "control/maps/ControlAssignment.h"
#include "ui/controllers/map/ControlMapEditor.h"
#include "ui/controllers/map/ControlTransformationEditor.h"

namespace
{
// Where on the screen a point of the row lies, x from the row's indented start.
juce::Point<int> onScreen (ControllerMapTree& tree, ControllerMapTreeItem& row, int x)
{
    const auto area = row.getItemPosition (true);
    return tree.localPointToGlobal (juce::Point<int> (area.getX() + x, area.getCentreY()));
}

// Opens every group above the row and scrolls it into view.
void reveal (ControllerMapTree& tree, ControllerMapTreeItem& row)
{
    for (auto* parent = row.getParentItem(); parent != nullptr; parent = parent->getParentItem())
        parent->setOpen (true);

    tree.scrollToKeepItemVisible (&row);
    ui::pumpMessages (200);
}

int rowWidth (ControllerMapTreeItem& row)
{
    return row.getItemPosition (true).getWidth();
}
} // namespace

// Real pointer clicks on the map editor in its window: the Map box assigns
// the control, the Transform box opens the assignment's transformation, and
// that call-out closes once a learn takes the assignment away.
TEST (ControllerMapWindow, MapAndTransformBoxesTakeRealClicks)
{
    KS_REQUIRE_DISPLAY();
    ControllerEditorRig rig;
    ControlMapEditor editor (&rig.manager());
    editor.setControl (rig.knob);

    ui::TestWindow window (editor);
    auto& tree = editor.mapTree;
    auto* row = parameterRow (tree, rig.gainId(), 0);
    ASSERT_NE (row, nullptr);
    reveal (tree, *row);
    const auto parameterId = row->getParameterId();

    // The Transform zone of a row without an assignment opens nothing.
    auto at = onScreen (tree, *row, rowWidth (*row) - 40);
    ui::clickAt (at.x, at.y);
    ui::pumpMessages (400);
    EXPECT_EQ (openCallOutContent<ControlTransformationEditor>(), nullptr);

    at = onScreen (tree, *row, 20);
    ui::clickAt (at.x, at.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.activeMap().hasAssignment (rig.knob, rig.gainId(), parameterId); }));
    ASSERT_TRUE (ui::pumpUntil ([&] { return parameterRow (tree, rig.gainId(), 0) != row; })); // rebuilt on the control's message
    row = parameterRow (tree, rig.gainId(), 0);
    ASSERT_NE (row, nullptr);
    reveal (tree, *row);

    at = onScreen (tree, *row, rowWidth (*row) - 40);
    ui::clickAt (at.x, at.y);
    ASSERT_TRUE (ui::pumpUntil ([] { return openCallOutContent<ControlTransformationEditor>() != nullptr; }));
    auto* transformEditor = openCallOutContent<ControlTransformationEditor>();
    auto* assignment = rig.activeMap().findAssignment (rig.knob, rig.gainId(), parameterId);
    ASSERT_NE (assignment, nullptr);
    EXPECT_EQ (transformEditor->getTransform(), assignment->getTransform());

    // A transform edit marks the project changed.
    rig.markSaved();
    transformEditor->labelOutputHi.setText ("0.5", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (assignment->getTransform()->getMaxOpValue(), 0.5f);
    EXPECT_TRUE (rig.projectChanged());

    const auto screenshot = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("controller-map-tree.png");
    ui::pumpMessages (200);
    EXPECT_TRUE (ui::takeScreenshot (screenshot));

    // A learn moves the knob elsewhere: the assignment goes, and its editor
    // with it.
    rig.manager().setLearnMode (true);
    rig.manager().learnControlMoved (rig.knob);
    rig.manager().learnParameterTouched (rig.chain.get(), 0x3000);
    rig.manager().setLearnMode (false);
    ASSERT_FALSE (rig.activeMap().hasAssignment (rig.knob, rig.gainId(), parameterId));
    EXPECT_TRUE (ui::pumpUntil ([] { return openCallOutContent<ControlTransformationEditor>() == nullptr; }));
}
