#include "DockTestHost.h"
#include "app/main/AppServices.h"
#include "app/main/ApplicationLooks.h"
#include "app/main/ksMainWindow.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
    // WM_TRANSIENT_FOR as xprop prints it: "window id # 0x1a00007".
    unsigned long transientFor (unsigned long window)
    {
        const auto value = ui::readWindowProperty (window, "WM_TRANSIENT_FOR");
        return (unsigned long) value.fromLastOccurrenceOf ("0x", false, false).getHexValue64();
    }

    // Whether the X server shows the component's window: a press sent before
    // it is mapped goes to the window below.
    bool isViewable (juce::Component& c)
    {
        return c.isOnDesktop()
            && ui::runTool ({ "xwininfo", "-id", juce::String (ui::windowIdOf (c)) }).contains ("IsViewable");
    }

    // A point on a panel's title bar, away from its buttons.
    juce::Point<int> titleBarOf (juce::Component& panel)
    {
        return panel.getScreenPosition() + juce::Point<int> (60, 11);
    }

    // The dock host in a real window away from the screen's origin.
    struct ShownDock : public ::testing::Test
    {
        void SetUp() override
        {
            KS_REQUIRE_DISPLAY();
            host = std::make_unique<DockHost> (900, 600);
            a = host->add (1, 0, 100);
            b = host->add (2, 0, 100);
            c = host->add (3, 1, 100);
            shown = std::make_unique<ui::TestWindow> (host->manager, nullptr, juce::Point<int> (120, 80));
        }

        // A drag, and then the wait until the framework has let go of its
        // drag image: it keeps it for up to a timer tick after the release,
        // and while it has it a new drag of the same panel is refused.
        void drag (juce::Point<int> from, juce::Point<int> to, int steps = 6)
        {
            ui::dragWithPointer (from, to, steps);
            ui::pumpUntil ([this]
                           { return ! host->left().isDragAndDropActive() && ! host->right().isDragAndDropActive(); });
        }

        void TearDown() override
        {
            shown.reset();
            host.reset();
        }

        std::unique_ptr<DockHost> host;
        std::unique_ptr<ui::TestWindow> shown;
        DockablePanelComponent* a = nullptr;
        DockablePanelComponent* b = nullptr;
        DockablePanelComponent* c = nullptr;
    };
}

TEST_F (ShownDock, DraggingATitleBarOutOfBothColumnsTearsThePanelOff)
{
    a->setRolledUp (true);
    const auto release = host->centre.getScreenBounds().getCentre();
    drag (titleBarOf (*a), release);
    ASSERT_TRUE (ui::pumpUntil ([&] { return a->isOnDesktop(); }));

    EXPECT_FALSE (a->isDocked());
    EXPECT_EQ (a->getDockArea(), nullptr);
    EXPECT_EQ (DockHost::order (host->left()), "2");
    EXPECT_EQ (b->getY(), 0);

    // Its window's top-left is where the pointer was let go, at its floating
    // size, unrolled, owned by the main window.
    EXPECT_EQ (a->getScreenBounds(), juce::Rectangle<int> (release.x, release.y, 200, 122));
    EXPECT_FALSE (a->isRolledUp());
    EXPECT_TRUE (a->getContentComponent()->isVisible());
    ui::pumpMessages (100);
    EXPECT_EQ (transientFor (ui::windowIdOf (*a)), ui::windowIdOf (shown->window));
    EXPECT_TRUE (ui::readWindowProperty (ui::windowIdOf (*a), "_NET_WM_STATE").contains ("_NET_WM_STATE_SKIP_TASKBAR"));

    // A window manager gives it the keyboard focus: it is a managed window,
    // not an override-redirect one.
    const auto info = ui::runTool ({ "xwininfo", "-id", juce::String (ui::windowIdOf (*a)) });
    EXPECT_TRUE (info.contains ("Override Redirect State: no")) << info;
}

// In a wide window the release point lies far inside the window, where a drop
// point worked out from the panel's new place would reach the right column.
TEST (DockTearOff, APanelTornOffIntoTheMiddleOfAWideWindowFloatsWhereReleased)
{
    KS_REQUIRE_DISPLAY();
    DockHost host (1200, 760);
    auto* a = host.add (1, 0, 100);
    host.add (2, 0, 100);
    host.add (3, 1, 100);
    ui::TestWindow shown (host.manager, nullptr, { 0, 0 });

    const auto release = host.centre.getScreenBounds().getCentre();
    ui::dragWithPointer (titleBarOf (*a), release);
    ui::pumpUntil ([&] { return ! host.left().isDragAndDropActive() && ! host.right().isDragAndDropActive(); });

    ASSERT_TRUE (ui::pumpUntil ([&] { return a->isOnDesktop(); })) << "docked in column " << (a->getDockArea() == &host.right() ? "right" : "left");
    EXPECT_FALSE (a->isDocked());
    EXPECT_EQ (DockHost::order (host.left()), "2");
    EXPECT_EQ (DockHost::order (host.right()), "3");
    EXPECT_EQ (a->getScreenPosition(), release);
}

TEST_F (ShownDock, AShortMoveNeitherDragsNorTearsOff)
{
    const auto from = titleBarOf (*a);
    drag (from, from + juce::Point<int> (6, 7), 3);

    EXPECT_TRUE (a->isDocked());
    EXPECT_FALSE (a->isOnDesktop());
    EXPECT_EQ (DockHost::order (host->left()), "1 2");
}

TEST_F (ShownDock, DraggingWithinAndBetweenColumnsReordersAndRedocks)
{
    // Up past a's middle: before it (a drop that re-docked it would put it last).
    drag (titleBarOf (*b), a->getScreenPosition() + juce::Point<int> (60, 30));
    ASSERT_TRUE (ui::pumpUntil ([&] { return DockHost::order (host->left()) == "2 1"; }));
    EXPECT_FALSE (b->isOnDesktop());

    // Onto the other column, near its top: lands at the bottom.
    drag (titleBarOf (*b), c->getScreenPosition() + juce::Point<int> (60, 5));
    ASSERT_TRUE (ui::pumpUntil ([&] { return DockHost::order (host->right()) == "3 2"; }))
        << "left " << DockHost::order (host->left()) << ", right " << DockHost::order (host->right()) << ", floating "
        << b->isOnDesktop() << " at " << b->getScreenBounds().toString();
    EXPECT_EQ (b->getDockArea(), &host->right());
    EXPECT_FALSE (b->isOnDesktop());
}

TEST_F (ShownDock, AFloatingPanelDocksOnlyWhenReleasedOverAHeaderStrip)
{
    drag (titleBarOf (*a), host->centre.getScreenBounds().getCentre());
    ASSERT_TRUE (ui::pumpUntil ([&] { return isViewable (*a); }));
    ui::pumpMessages (150);

    // Over the right column's stack: the window just moves.
    const auto overStack = c->getScreenBounds().getCentre();
    drag (titleBarOf (*a), overStack);
    EXPECT_FALSE (a->isDocked());
    // The window manager moves the window after the last motion: wait for it.
    const auto movedTo = overStack - juce::Point<int> (60, 11);
    EXPECT_TRUE (ui::pumpUntil ([&] { return a->getScreenPosition() == movedTo; }))
        << a->getScreenPosition().toString() << " instead of " << movedTo.toString();

    // Over its expand button: still floating.
    drag (titleBarOf (*a), ui::screenCentreOf (host->right().getExpandButton()));
    EXPECT_FALSE (a->isDocked());

    // Over the bare header strip: docked there, above the panel below the strip.
    const auto header = host->right().getScreenPosition() + juce::Point<int> (120, 10);
    drag (titleBarOf (*a), header);
    ASSERT_TRUE (ui::pumpUntil ([&] { return a->isDocked(); }));
    EXPECT_EQ (a->getDockArea(), &host->right());
    EXPECT_EQ (DockHost::order (host->right()), "1 3");
    EXPECT_FALSE (a->isOnDesktop());
}

TEST_F (ShownDock, FloatingRollUpRemembersTheDockedSize)
{
    host->left().undockPanel (a);
    ASSERT_TRUE (a->isOnDesktop());
    EXPECT_EQ (a->getHeight(), 122);

    // Unrolling takes the floating height kept from when it was docked, not
    // the height it had just before.
    a->setSize (200, 300);
    a->setRolledUp (true);
    EXPECT_EQ (a->getHeight(), 22);
    a->setRolledUp (false);
    EXPECT_EQ (a->getHeight(), 122);

    // Docked while rolled up, it stays rolled up; torn off again it shows its
    // content at its floating height, not as a bare title bar.
    a->setRolledUp (true);
    host->manager.dockPanel (a, 1);
    EXPECT_TRUE (a->isRolledUp());
    EXPECT_EQ (a->getHeight(), 22);
    host->right().undockPanel (a);
    EXPECT_FALSE (a->isRolledUp());
    EXPECT_EQ (a->getHeight(), 122);
}

TEST (DockKeys, CommandShortcutsReachTheApplicationFromAFloatingPanel)
{
    KS_REQUIRE_DISPLAY();

    struct Target : public juce::ApplicationCommandTarget
    {
        juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.add (1); }
        void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& info) override
        {
            info.setInfo ("Next cue", {}, "Cues", 0);
            info.addDefaultKeypress ('k', juce::ModifierKeys::ctrlModifier);
        }
        bool perform (const InvocationInfo&) override { return ++performed > 0; }
        int performed = 0;
    } target;

    juce::ApplicationCommandManager commands;
    commands.registerAllCommandsForTarget (&target);
    commands.setFirstCommandTarget (&target);
    const juce::ScopedValueSetter<juce::ApplicationCommandManager*> installed (commandManager, &commands);

    DockHost host;
    auto* panel = host.add (1, -1);
    ui::TestWindow shown (host.manager);
    panel->setFloatingBounds ({ 600, 200, 200, 122 });
    panel->makeFloating();
    panel->setVisible (true);
    ui::pumpUntil ([&] { return panel->isShowing(); });
    ui::pumpMessages (200);

    ui::clickAt (600 + 60, 200 + 11);
    ui::typeKeys (*panel, { "ctrl+k" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return target.performed == 1; }));
}

TEST_F (ShownDock, DockingFloatingPanelsBringsThemIntoTheLeftColumn)
{
    host->right().undockPanel (c);
    host->left().setExpanded (false);
    host->manager.dockFloatingPanels();

    EXPECT_EQ (c->getDockArea(), &host->left());
    EXPECT_FALSE (c->isOnDesktop());
    EXPECT_EQ (DockHost::order (host->left()), "1 2 3");

    // Panels in icon view are hidden; a stored layout shows them again.
    EXPECT_FALSE (a->isVisible());
    EXPECT_FALSE (b->isVisible());
    EXPECT_TRUE (c->isIconView());
}

TEST_F (ShownDock, IconViewFloaterStandsBesideItsIconOneAtATimePerColumn)
{
    host->left().setExpanded (false);
    host->right().setExpanded (false);
    ui::pumpMessages (100);

    ui::clickAt (ui::screenCentreOf (*a).x, ui::screenCentreOf (*a).y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return a->getFloater().isShowing(); }));
    EXPECT_EQ (a->getFloater().getScreenPosition(), a->getScreenBounds().getTopRight());
    EXPECT_EQ (a->getFloater().getContent(), a->getContentComponent());
    EXPECT_EQ (a->getContentComponent()->getBounds(), juce::Rectangle<int> (0, 22, 200, 100));
    EXPECT_EQ (transientFor (ui::windowIdOf (a->getFloater())), ui::windowIdOf (shown->window));

    // The next icon's floater replaces it.
    ui::clickAt (ui::screenCentreOf (*b).x, ui::screenCentreOf (*b).y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return b->getFloater().isShowing(); }));
    EXPECT_FALSE (a->getFloater().isVisible());

    // A second click hides it.
    ui::clickAt (ui::screenCentreOf (*b).x, ui::screenCentreOf (*b).y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! b->getFloater().isVisible(); }));

    // On the right, the floater stands to the left of the icon.
    ui::clickAt (ui::screenCentreOf (*c).x, ui::screenCentreOf (*c).y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return c->getFloater().isShowing(); }));
    EXPECT_EQ (c->getFloater().getScreenBounds().getTopRight(), c->getScreenPosition());

    // Expanding gives the content back to the panel.
    host->right().setExpanded (true);
    EXPECT_FALSE (c->getFloater().isVisible());
    EXPECT_EQ (c->getContentComponent()->getParentComponent(), c);
    EXPECT_EQ (c->getContentComponent()->getBounds(), juce::Rectangle<int> (0, 22, 224, 100));
}

// The floater is a window of its own with the panel's title; when the main
// window moves it keeps standing beside its icon.
TEST_F (ShownDock, IconViewFloaterIsNamedAndFollowsItsColumnWhenTheWindowMoves)
{
    host->left().setExpanded (false);
    ui::pumpMessages (100);
    ui::clickAt (ui::screenCentreOf (*a).x, ui::screenCentreOf (*a).y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return a->getFloater().isShowing(); }));
    EXPECT_TRUE (ui::readWindowProperty (ui::windowIdOf (a->getFloater()), "WM_NAME").contains ("Panel 1"));

    const auto before = a->getFloater().getScreenPosition();
    shown->window.setTopLeftPosition (260, 170);
    EXPECT_TRUE (ui::pumpUntil ([&] { return a->getFloater().getScreenPosition() == a->getScreenBounds().getTopRight(); }))
        << a->getFloater().getScreenPosition().toString() << " beside " << a->getScreenBounds().getTopRight().toString();
    EXPECT_NE (a->getFloater().getScreenPosition(), before) << "the window did move";
}

TEST_F (ShownDock, RestoredFloatingPanelsAreReachable)
{
    const auto work = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);

    struct Case
    {
        const char* what;
        juce::Rectangle<int> stored, expected;
    };

    const Case table[] = {
        { "inside: kept", { 100, 100, 300, 200 }, { 100, 100, 300, 200 } },
        { "beyond the right edge", { work.getRight() - 100, 100, 300, 200 }, { work.getRight() - 300, 100, 300, 200 } },
        { "beyond the bottom edge", { 100, work.getBottom() - 50, 300, 200 }, { 100, work.getBottom() - 200, 300, 200 } },
        { "above the top", { 100, -40, 300, 200 }, { 100, 0, 300, 200 } },
        { "partly beyond the left: kept", { -100, 100, 300, 200 }, { -100, 100, 300, 200 } },
        { "wholly beyond the left", { -500, 100, 300, 200 }, { work.getX(), 100, 300, 200 } },
        { "no size", { 100, 100, 0, 0 }, { 100, 100, 150, 60 } },
    };

    for (const auto& c : table)
    {
        juce::ValueTree layout ("DockablePanelLayout");
        juce::ValueTree entry ("dockablePanel");
        entry.setProperty ("ID", 1, nullptr);
        entry.setProperty ("docked", false, nullptr);
        entry.setProperty ("xPos", c.stored.getX(), nullptr);
        entry.setProperty ("yPos", c.stored.getY(), nullptr);

        if (! c.stored.isEmpty())
        {
            entry.setProperty ("Width", c.stored.getWidth(), nullptr);
            entry.setProperty ("Height", c.stored.getHeight(), nullptr);
        }

        entry.setProperty ("floatingWidth", 250, nullptr);
        layout.appendChild (entry, nullptr);
        host->manager.restoreLayout (layout);

        EXPECT_TRUE (a->isOnDesktop()) << c.what;
        EXPECT_FALSE (a->isDocked()) << c.what;
        EXPECT_EQ (a->getScreenBounds(), c.expected) << c.what;
        EXPECT_EQ (a->getFloatingBounds().getWidth(), 250) << c.what;
    }

    // And back into the column from a saved layout.
    juce::ValueTree docked ("DockablePanelLayout");
    a->setVisible (true);
    host->manager.dockPanel (a, 0);
    host->manager.saveLayout (docked);
    host->left().undockPanel (a);
    host->manager.restoreLayout (docked);
    EXPECT_EQ (a->getDockArea(), &host->left());
    EXPECT_FALSE (a->isOnDesktop());
}

// The main window in the program's look with both columns holding panels and
// one panel floating above it: the screenshot stays in the build folder for a
// reader to look at.
TEST (DockScreenshot, MainWindowWithDockedColumnsAndAFloatingPanel)
{
    KS_REQUIRE_DISPLAY();

    ApplicationLooks looks;
    DockManager manager;
    juce::Component centre;
    manager.setMainComponent (&centre);
    manager.setWindowAnchor (&manager);
    manager.setSize (1000, 640);

    const std::tuple<int, const char*, int, int> panels[] = {
        { 100, "Audio", 0, 140 }, { 110, "MIDI", 0, 180 }, { 120, "Plugin Snapshots", 0, 200 },
        { 600, "Navigator", 1, 260 }, { 620, "Global Snapshots", 1, 220 }, { 640, "Transport & Tempo", -1, 90 },
    };

    for (const auto& [id, title, side, height] : panels)
    {
        auto* content = new juce::Component();
        content->setSize (240, height);
        manager.dockPanel (manager.addPanel (content, nullptr, id, title), side);
    }

    manager.getPanelById (110)->setRolledUp (true);

    ksMainWindow window ("Kestrum", UiColours::windowBackground, juce::DocumentWindow::allButtons);
    window.setUsingNativeTitleBar (false);
    window.setContentNonOwned (&manager, true);
    window.setTopLeftPosition (60, 40);
    window.setVisible (true);
    window.toFront (true);
    ASSERT_TRUE (ui::pumpUntil ([&] { return window.isShowing(); }));

    auto* floating = manager.getPanelById (640);
    floating->setFloatingBounds ({ 420, 300, 260, 112 });
    floating->makeFloating();
    floating->setVisible (true);
    ASSERT_TRUE (ui::pumpUntil ([&] { return floating->isShowing(); }));
    ui::pumpMessages (500);

    const juce::Colour header (0xff323232), body (0xff3e3e3e), column (0xff1e1e1e);
    const auto screen = ui::takeScreenshotShowing (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("dock-panels.png"),
                                                   [&] (const juce::Image& shot)
                                                   { return ui::pixelIs (shot, 420 + 26, 300 + 11, header)
                                                            && ui::pixelIs (shot, 420 + 100, 300 + 60, body); });
    ASSERT_TRUE (screen.isValid()) << "imagemagick's import could not take a screenshot";

    const auto left = manager.getLeftArea().getScreenPosition();
    const auto right = manager.getRightArea().getScreenPosition();
    EXPECT_EQ (manager.getLeftArea().getWidth(), 224);
    EXPECT_EQ (manager.getRightArea().getWidth(), 224);

    // Header strips, a title bar and a body in each column, the rolled-up
    // panel's title bar followed by the next panel, the column below.
    EXPECT_TRUE (ui::pixelIs (screen, left.x + 100, left.y + 10, header));
    EXPECT_TRUE (ui::pixelIs (screen, right.x + 100, right.y + 10, header));
    EXPECT_TRUE (ui::pixelIs (screen, left.x + 26, left.y + 20 + 11, header));
    EXPECT_TRUE (ui::pixelIs (screen, left.x + 100, left.y + 20 + 80, body));
    EXPECT_TRUE (ui::pixelIs (screen, right.x + 100, right.y + 20 + 150, body));
    const auto snapshotsTop = left.y + 20 + 162 + 2 + 22 + 2;
    EXPECT_TRUE (ui::pixelIs (screen, left.x + 26, snapshotsTop + 11, header));
    EXPECT_TRUE (ui::pixelIs (screen, left.x + 100, left.y + 600, column));

    // The floating panel stands where it was put, above the main view.
    EXPECT_TRUE (ui::pixelIs (screen, 420 + 26, 300 + 11, header));
    EXPECT_TRUE (ui::pixelIs (screen, 420 + 100, 300 + 60, body));
    EXPECT_EQ (transientFor (ui::windowIdOf (*floating)), ui::windowIdOf (window));

    window.clearContentComponent();
}
