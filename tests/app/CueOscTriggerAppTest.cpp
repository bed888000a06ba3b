#include "AppWindowRig.h"
#include "CueRowClick.h"
#include "../control/OscTools.h"
#include "app/main/NoticeWindow.h"
#include "cues/CueGroup.h"
#include "cues/CueTrigger.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "project/ProjectDialogs.h"
#include "support/BuildPaths.h"
#include "support/MissingDependency.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/CueListUiItem.h"
#include "ui/cues/CueListWindow.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/cues/editor/CueEditorArea.h"
#include "ui/cues/editor/CueEditorBase.h"
#include "ui/cues/editor/CueOSCTriggerEditor.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

// A cue's OSC trigger in the running main window: the list's window, the cue
// clicked in its tree, its "Triggers" tab, and OSC from another program.
namespace
{
void clickCentre (juce::Component& c)
{
    const auto p = ui::screenCentreOf (c);
    ui::clickAt (p.x, p.y);
}

// Clicks the cue's row in the window's tree, then the editor's tab of that
// name, and waits for the page.
CueEditorBase* openCueTab (CueListWindow& window, Cue& cue, const juce::String& tab)
{
    auto* editor = clickCueRow (window, cue);
    const auto index = editor != nullptr ? editor->getTabNames().indexOf (tab) : -1;

    if (index < 0)
        return nullptr;

    clickCentre (*editor->getTabbedButtonBar().getTabButton (index));
    return ui::pumpUntil ([&] { return editor->getCurrentTabName() == tab; }) ? editor : nullptr;
}

// Types the text into the window, key by key, then Return.
void typeIntoField (juce::Component& window, const juce::String& text)
{
    juce::StringArray keys { "ctrl+a" };

    for (auto c : text)
        keys.add (c == '/' ? juce::String ("slash") : juce::String::charToString (c));

    keys.add ("Return");
    ui::typeKeys (window, keys);
}
} // namespace

// A new list's cue gets the address "/cue/1" and "Trigger By OSC" ticked: the
// port the page shows listens at once, and oscsend there fires the cue. A
// port typed while another program holds it is told in a notice that holds
// nothing and the page says the list does not listen; once that program lets
// go, the list takes the port, the notice goes and the page says so.
TEST (CueOscTriggerInTheApplication, TheShownPortListensOnceTickedAndAHeldOneIsToldUntilFree)
{
    KS_REQUIRE_DISPLAY();
    if (! osctools::haveLiblo())
        KS_MISSING_DEPENDENCY() << "needs oscsend (liblo-tools)";

    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    // Notices as the program shows them.
    NoticeWindow notices (rig.window.get());
    ProjectDialogs::showNotice = [&] (const juce::String& title, const juce::String& message) { notices.addNotice (title, message); };
    ProjectDialogs::withdrawNotice = [&] (const juce::String& title, const juce::String& message) { notices.removeNotice (title, message); };
    const juce::ScopeGuard forgetNotices { [] { ProjectDialogs::showNotice = nullptr; ProjectDialogs::withdrawNotice = nullptr; } };

    auto& lists = *rig.data().getCueListManager();
    auto* list = lists.addCueList();
    auto* group = new CueGroup();
    group->setName ("Walk-in");
    group->setCueNumber ("1");
    list->insertCue (group, 0, false);

    // A port free on this machine instead of the new list's 50000 (which a
    // test beside this one may hold), left switched off as a new list is.
    const int port = osctools::freeUdpPort (44000 + juce::Random::getSystemRandom().nextInt (3000));
    ASSERT_TRUE (list->connectOscInput (port, true)) << list->getOscStatus();
    list->connectOscInput (port, false);

    rig.window->setBounds (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea);
    ui::pumpMessages (300);
    auto* window = rig.ui().getCueListWindowManager()->show (list);
    ASSERT_NE (window, nullptr);
    window->setBounds (300, 90, 640, 880);
    ASSERT_TRUE (ui::pumpUntil ([&] { return window->isShowing(); }));
    ui::pumpMessages (300);

    auto* editor = openCueTab (*window, *group, "Triggers");
    ASSERT_NE (editor, nullptr);
    // The frame is built again whenever the tree's selection is refreshed
    // (a change of the cue does that): the page is looked up each time.
    auto& area = window->getContent().getEditorArea();
    const auto findPage = [&]
    {
        auto* shown = area.getEditor();
        return shown != nullptr && shown->getCurrentTabName() == "Triggers" ? ui::findChild<CueOSCTriggerEditor> (*shown) : nullptr;
    };
    const auto statusShows = [&] (const juce::String& text)
    {
        return ui::pumpUntil ([&] { auto* p = findPage(); return p != nullptr && p->portStatus.getText() == text; });
    };
    auto* page = findPage();
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->portEditor.getText(), juce::String (port));
    EXPECT_TRUE (statusShows ("off"));

    clickCentre (page->addressEditor);
    ASSERT_TRUE (ui::pumpUntil ([&] { auto* p = findPage(); return p != nullptr && p->addressEditor.hasKeyboardFocus (true); }));
    typeIntoField (*window, "/cue/1");
    ASSERT_TRUE (ui::pumpUntil ([&] { return group->getOscTrigger().getAddressText() == "/cue/1"; }));

    // Ticked, and nothing else: the port field is never touched.
    page = findPage();
    ASSERT_NE (page, nullptr);
    clickCentre (page->oscTriggerEnable);
    ASSERT_TRUE (ui::pumpUntil ([&] { return group->getOscTrigger().isActive(); }));
    EXPECT_TRUE (ui::pumpUntil ([&] { return list->isOscListening(); })) << list->getOscStatus();
    EXPECT_EQ (list->getOscPort(), port);
    EXPECT_TRUE (statusShows ("listening"));
    osctools::oscsend (port, { "/cue/1" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return list->getLastFiredCue() == group; })) << "oscsend to the shown port fired nothing";

    // Another program holds the port the user types.
    const int held = osctools::freeUdpPort (port + 1);
    juce::DatagramSocket holder (false);
    ASSERT_TRUE (holder.bindToPort (held, "127.0.0.1"));
    page = findPage();
    ASSERT_NE (page, nullptr);
    clickCentre (page->portEditor);
    ASSERT_TRUE (ui::pumpUntil ([&] { auto* p = findPage(); return p != nullptr && p->portEditor.hasKeyboardFocus (true); }));
    typeIntoField (*window, juce::String (held));
    ASSERT_TRUE (ui::pumpUntil ([&] { return list->getOscPort() == held; }));
    EXPECT_FALSE (list->isOscListening());
    EXPECT_TRUE (ui::pumpUntil ([&] { return notices.isVisible() && notices.getName() == CueList::oscFaultTitle; }))
        << "no notice: " << notices.getText();
    EXPECT_TRUE (notices.getText().contains ("OSC port " + juce::String (held))) << notices.getText();
    EXPECT_FALSE (notices.hasKeyboardFocus (true));
    ASSERT_TRUE (statusShows ("not listening"));

    // Readable on the page, as the screen shows it.
    const auto status = findPage()->portStatus.getScreenBounds();
    const auto shot = ui::takeScreenshotShowing (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("cue-trigger-port-held.png"),
                                                 [&] (const juce::Image& image)
    {
        return ui::strongestContrast (image, status, UiColours::panelBackground) >= 4.5;
    });
    EXPECT_GE (ui::strongestContrast (shot, status, UiColours::panelBackground), 4.5);

    // Let go: taken without the user doing anything.
    holder.shutdown();
    EXPECT_TRUE (ui::pumpUntil ([&] { return list->isOscListening(); }, 4 * CueList::oscRetryMs)) << list->getOscStatus();
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! notices.isVisible(); })) << notices.getText();
    EXPECT_TRUE (statusShows ("listening"));
    list->setLastFiredCue (nullptr);
    osctools::oscsend (held, { "/cue/1" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return list->getLastFiredCue() == group; })) << "oscsend to the freed port fired nothing";
}
