/*
 * Opens tool windows beside a main window on an X11 display and reads back what the window manager
 * is told about them: owner, task bar state and stacking. The fixture shows a fresh main window
 * for each test, and a tool window then takes it, a component inside it, an unattached component
 * or nothing as its parent. The message loop has to run between showing a window and reading its
 * properties. The last test only compares style flags, so it stands outside the fixture.
 */
#include "support/UiTestHarness.h"
#include "app/main/ksMainWindow.h"
#include "ui/toolkit/windows/ToolBoxStyleWindow.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
    // WM_TRANSIENT_FOR as xprop prints it: "window id # 0x1a00007".
    unsigned long transientFor (unsigned long window)
    {
        // With the property absent there is no "0x" and no digits to parse, so the result is 0,
        // which the tests also treat as "no window".
        const auto value = ui::readWindowProperty (window, "WM_TRANSIENT_FOR");
        return (unsigned long) value.fromLastOccurrenceOf ("0x", false, false).getHexValue64();
    }

    juce::String windowState (unsigned long window) { return ui::readWindowProperty (window, "_NET_WM_STATE"); }

    // Holds the one main window that the tool windows can attach to. Each tool window is a local
    // of its test body, so it is destroyed before the fixture releases main.
    struct MainWindowFixture : public ::testing::Test
    {
        void SetUp() override
        {
            KS_REQUIRE_DISPLAY();

            main = std::make_unique<ksMainWindow> ("Kestrum", UiColours::windowBackground, juce::DocumentWindow::allButtons);
            main->setUsingNativeTitleBar (false);
            // The window takes ownership of the new component; false keeps the window from
            // resizing itself to that empty content.
            main->setContentOwned (new juce::Component(), false);
            main->setBounds (40, 40, 500, 300);
            main->setVisible (true);
            ui::pumpMessages (100);
        }

        std::unique_ptr<ksMainWindow> main;
    };
}

TEST_F (MainWindowFixture, ToolWindowWithAParentIsOwnedOnTopAndOffTheTaskBar)
{
    // The parent is a component inside the main window: the owner is the
    // nearest window on the desktop.
    ToolBoxStyleWindow tool ("Cue List", UiColours::dialogBackground, main->getContentComponent());
    tool.setBounds (100, 100, 300, 200);
    tool.setVisible (true);
    ui::pumpMessages (100);

    // Fatal, because the id and the properties below exist only for a window that has a native
    // peer.
    ASSERT_TRUE (tool.isOnDesktop());
    EXPECT_TRUE (tool.isAlwaysOnTop());

    const auto id = ui::windowIdOf (tool);
    ASSERT_NE (id, 0u);
    EXPECT_EQ (transientFor (id), ui::windowIdOf (*main));
    EXPECT_TRUE (windowState (id).contains ("_NET_WM_STATE_SKIP_TASKBAR")) << windowState (id);
    EXPECT_TRUE (windowState (id).contains ("_NET_WM_STATE_ABOVE")) << windowState (id);

    // The main window itself stays on the task bar and is nobody's transient.
    EXPECT_FALSE (windowState (ui::windowIdOf (*main)).contains ("_NET_WM_STATE_SKIP_TASKBAR"));
    // Compares the raw text, not transientFor, so that the property has to be absent and not
    // merely zero.
    EXPECT_EQ (ui::readWindowProperty (ui::windowIdOf (*main), "WM_TRANSIENT_FOR"), juce::String());
}

TEST_F (MainWindowFixture, OwnershipSurvivesTheNativeWindowBeingRecreated)
{
    ToolBoxStyleWindow tool ("Cue List", UiColours::dialogBackground, main.get());
    tool.setBounds (100, 100, 300, 200);
    tool.setVisible (true);
    const auto firstId = ui::windowIdOf (tool);

    // On X11 the framework changes always-on-top by building a new native window.
    tool.setAlwaysOnTop (false);
    // The framework ignores a call that leaves the flag as it is, so the flag must go off and on
    // again. The window ends up on top as it began, but with a new native window.
    tool.setAlwaysOnTop (true);
    ui::pumpMessages (100);

    const auto id = ui::windowIdOf (tool);
    ASSERT_NE (id, 0u);
    // An unchanged id would let the checks below pass on the properties set at first opening, and
    // prove nothing about a rebuilt window.
    EXPECT_NE (id, firstId) << "the framework kept its window; the case is not exercised";
    EXPECT_EQ (transientFor (id), ui::windowIdOf (*main));
    EXPECT_TRUE (windowState (id).contains ("_NET_WM_STATE_SKIP_TASKBAR"));
}

TEST_F (MainWindowFixture, ToolWindowWithoutAParentWaitsOffTheDesktop)
{
    // Without a parent the constructor leaves the window off the desktop, so there is no native
    // window to query here.
    ToolBoxStyleWindow tool ("Cue List", UiColours::dialogBackground, nullptr);
    EXPECT_FALSE (tool.isOnDesktop());

    // A parent that is on no desktop gives no owner, but the window still opens.
    juce::Component loose;
    ToolBoxStyleWindow orphan ("Orphan", UiColours::dialogBackground, &loose);
    ASSERT_TRUE (orphan.isOnDesktop());
    EXPECT_EQ (ui::readWindowProperty (ui::windowIdOf (orphan), "WM_TRANSIENT_FOR"), juce::String());
}

TEST (ToolBoxStyleWindow, StyleFlagsKeepItOffTheTaskBarAndNeverAskForTransparency)
{
    ToolBoxStyleWindow tool ("Cue List", UiColours::dialogBackground, nullptr);

    struct Case
    {
        bool nativeTitleBar, resizable;
        // The whole flag word is compared, so an extra bit fails as well as a missing one.
        // Resizability shows up only with the native title bar: the two rows without it expect
        // equal flags.
        int expected;
    };

    using Peer = juce::ComponentPeer;
    const Case table[] = {
        { false, false, Peer::windowHasDropShadow | Peer::windowHasTitleBar },
        { false, true, Peer::windowHasDropShadow | Peer::windowHasTitleBar },
        { true, false, Peer::windowHasDropShadow },
        { true, true, Peer::windowHasDropShadow | Peer::windowIsResizable },
    };

    for (const auto& c : table)
    {
        // One window serves every row, so the flags have to follow the current settings and not
        // those at construction.
        tool.setUsingNativeTitleBar (c.nativeTitleBar);
        tool.setResizable (c.resizable, false);
        const auto flags = tool.getDesktopWindowStyleFlags();

        EXPECT_EQ (flags, c.expected) << c.nativeTitleBar << c.resizable;
        // The framework reads this bit as a request for a 32-bit transparent window.
        EXPECT_EQ (flags & Peer::windowIsSemiTransparent, 0);
    }
}
