#include "AppWindowRig.h"
#include "CueRowClick.h"
#include "app/topbar/StatusBar.h"
#include "app/topbar/ViewBar.h"
#include "control/ControllerManager.h"
#include "control/maps/ControllerMap.h"
#include "cues/CueControlCue.h"
#include "cues/LayoutCues.h"
#include "cues/CueGroup.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "cues/osc/OSCCueSender.h"
#include "cues/osc/OSCsendCue.h"
#include "support/BuildPaths.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/CueListUiItem.h"
#include "ui/cues/CueListWindow.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/cues/editor/CueEditorArea.h"
#include "ui/cues/editor/CueEditorBase.h"
#include "ui/cues/pages/references/CuePagesRig.h"
#include "ui/cues/pages/messages/OscDestinationEditor.h"

#include <gtest/gtest.h>

// The cue pages in the running main window: a list's window, a cue clicked in
// its tree, its page under the tree, and the OSC destinations' call-out.
namespace
{
void clickAtCentre (juce::Component& c)
{
    const auto p = ui::screenCentreOf (c);
    ui::clickAt (p.x, p.y);
}

// Clicks the cue's row in the window's tree and waits for its editor.
CueEditorBase* select (CueListWindow& window, Cue& cue)
{
    auto* editor = clickCueRow (window, cue);

    if (editor == nullptr)
        return nullptr;

    editor->setCurrentTabIndex (0);
    ui::pumpMessages (100);
    return editor;
}

// How many of the pixels the component paints itself within the area (the
// ground is its parent's) the screen shows as it paints them now.
double shareShowing (const juce::Image& screen, juce::Component& component, juce::Rectangle<int> area)
{
    const auto painted = ui::paintComponent (component);
    const auto origin = component.getScreenPosition();
    int own = 0, same = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto colour = painted.getPixelAt (x, y);

            if (colour.getAlpha() == 255)
            {
                ++own;
                same += ui::coloursMatch (screen.getPixelAt (origin.x + x, origin.y + y), colour, 8) ? 1 : 0;
            }
        }
    }

    return own > 0 ? same / (double) own : 0.0;
}

// Takes the screenshot once the component's own pixel shows where it stands.
bool screenshotShowing (const juce::String& fileName, juce::Component& component, juce::Point<int> at, juce::Colour colour)
{
    const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile (fileName);
    const auto p = component.getScreenPosition() + at;
    const auto shot = ui::takeScreenshotShowing (png, [&] (const juce::Image& image) {
        return ui::coloursMatch (image.getPixelAt (p.x, p.y), colour, 3);
    });
    return shot.isValid() && ui::coloursMatch (shot.getPixelAt (p.x, p.y), colour, 3);
}
} // namespace

TEST (CuePagesInTheApplication, OscControlAndControllerMapPagesInTheMainWindow)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto& lists = *rig.data().getCueListManager();
    auto* list = lists.addCueList();
    list->setName ("Main Show");
    lists.addCueList()->setName ("Effects");

    auto* walkIn = new CueGroup();
    walkIn->setName ("Walk-in");
    walkIn->setCueNumber ("1");
    list->insertCue (walkIn, 0, false);

    auto& sender = lists.getOSCCueSender();
    auto* desk = sender.addDestination ("Desk", "127.0.0.1", 9000);
    sender.addDestination ("Lights", "127.0.0.1", 9001);
    auto* osc = new OSCsendCue();
    osc->setCommandText ("/Path/Command/Start \"text with Space\" number 1 floats 1.0");
    osc->setDestinationUid (desk->uid);
    list->insertCue (osc, 1, false);

    auto* control = new CueControlCue();
    control->setControlAction (CueControlCue::fireCue);
    control->setExternalListId (list->getUid());
    control->setExternalCueId (walkIn->getUid());
    list->insertCue (control, 2, false);

    rig.window->setBounds (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea);
    ui::pumpMessages (300);
    auto* window = rig.ui().getCueListWindowManager()->show (list);
    ASSERT_NE (window, nullptr);
    window->setBounds (300, 90, 640, 880); // clear of the status bar above it
    ASSERT_TRUE (ui::pumpUntil ([&] { return window->isShowing(); }));
    ui::pumpMessages (300);

    // The OSC page, and its destinations in the call-out beside the button.
    auto* editor = select (*window, *osc);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getCurrentTabName(), "OSC");
    auto* button = dynamic_cast<juce::Button*> (findNamed (*editor->getPage (0), "btnDestination"));
    ASSERT_NE (button, nullptr);
    clickAtCentre (*button);
    ASSERT_TRUE (ui::pumpUntil ([] { return findCallOut() != nullptr && findCallOut()->isShowing(); }));
    auto* destinations = ui::findChild<OscDestinationEditor> (*findCallOut());
    ASSERT_NE (destinations, nullptr);
    EXPECT_EQ (destinations->getRowText (0), "Desk - 127.0.0.1:9000");
    ui::pumpMessages (300);
    EXPECT_TRUE (screenshotShowing ("cue-page-osc.png", *destinations, { 3, 6 }, juce::Colour (0xff343434)));
    findCallOut()->dismiss();
    ASSERT_TRUE (ui::pumpUntil ([] { return findCallOut() == nullptr; }));

    // The control cue's page: its action, its list and its cue.
    editor = select (*window, *control);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getCurrentTabName(), "Control Cues");
    auto* command = dynamic_cast<juce::ComboBox*> (findNamed (*editor->getPage (0), "cmbCommand"));
    ASSERT_NE (command, nullptr);
    EXPECT_EQ (command->getText(), "Fire Cue");
    auto* target = dynamic_cast<juce::ComboBox*> (findNamed (*editor->getPage (0), "cmbCue"));
    ASSERT_NE (target, nullptr);
    EXPECT_EQ (target->getText(), "1 - Walk-in");
    EXPECT_TRUE (screenshotShowing ("cue-page-control.png", *command, { command->getWidth() / 2, 3 },
                                    command->findColour (juce::ComboBox::backgroundColourId)));

    // A controller map cue: a click on "Solo" in its page, GO, and the status
    // bar's map field shows the map on the screen.
    auto& controllers = *rig.data().getControllerManager();
    controllers.getMap (0)->setName ("Main");
    controllers.addNewMap()->setName ("Solo");
    controllers.setActiveMap (controllers.getMap (0));
    auto* mapCue = new ControllerMapCue();
    list->insertCue (mapCue, 3, false);
    ui::pumpMessages (200);
    editor = select (*window, *mapCue);
    ASSERT_NE (editor, nullptr);
    auto* maps = dynamic_cast<juce::ListBox*> (findNamed (*editor->getPage (0), "mapList"));
    ASSERT_NE (maps, nullptr);
    const auto row = maps->localPointToGlobal (maps->getRowPosition (1, true).getCentre());
    ui::clickAt (row.x, row.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return mapCue->getMapId() == controllers.getMap (1)->getMapId(); }));

    list->setNextCue (mapCue);
    list->go();
    ASSERT_TRUE (ui::pumpUntil ([&] { return controllers.getActiveMap() == controllers.getMap (1); }));
    auto& mapField = rig.ui().getViewBar()->getStatusBar().getControllerMapBar();
    const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("cue-page-controller-map-go.png");
    const juce::Rectangle<int> nameArea (0, 3, mapField.getWidth(), mapField.getHeight() - 6); // the line below left out
    const auto shot = ui::takeScreenshotShowing (png, [&] (const juce::Image& image) { return shareShowing (image, mapField, nameArea) > 0.98; });
    ASSERT_TRUE (shot.isValid());
    EXPECT_GT (shareShowing (shot, mapField, nameArea), 0.98) << "the status bar does not show the map GO made active";

    // The same look at the map that was active before tells them apart.
    controllers.setActiveMap (controllers.getMap (0));
    EXPECT_LT (shareShowing (shot, mapField, nameArea), 0.5);
}
