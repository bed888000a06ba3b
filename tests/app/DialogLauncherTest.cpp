#include "app/main/ApplicationLooks.h"
#include "app/commands/DialogLauncher.h"
#include "support/UiTestHarness.h"

#include <gtest/gtest.h>

// The program's dialogs, opened on the virtual screen around a window that
// stands in for the main component, and closed with Escape from the keyboard.
namespace
{
struct Content : public juce::Component
{
    Content() { setSize (320, 140); }
};

struct LauncherRig
{
    LauncherRig() { main.setSize (600, 400); }

    ApplicationLooks looks;
    juce::Component main;
    ui::TestWindow mainWindow { main, nullptr, { 100, 100 } };
};
} // namespace

TEST (DialogLauncher, OpensAModalDialogThatEscapeCloses)
{
    KS_REQUIRE_DISPLAY();
    LauncherRig rig;

    auto content = std::make_unique<Content>();
    juce::Component::SafePointer<juce::Component> contentAlive (content.get());
    juce::Component::SafePointer<juce::DialogWindow> dialog (
        DialogLauncher::launch ({ "Plugin Manager", &rig.main }, std::move (content)));
    ASSERT_NE (dialog, nullptr);
    ui::pumpMessages (200);

    EXPECT_EQ (dialog->getName(), "Plugin Manager");
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_FALSE (dialog->isUsingNativeTitleBar());
    EXPECT_TRUE (dialog->isResizable());
    EXPECT_EQ (dialog->getContentComponent()->getLocalBounds().getWidth(), 320);
    EXPECT_EQ (dialog->getContentComponent()->getLocalBounds().getHeight(), 140);
    EXPECT_LE (std::abs (dialog->getScreenBounds().getCentreX() - rig.main.getScreenBounds().getCentreX()), 8);
    EXPECT_FALSE (dialog->isAlwaysOnTop());

    // The rest of the program takes no input while it is open.
    EXPECT_TRUE (rig.main.isCurrentlyBlockedByAnotherModalComponent());

    ui::typeKeys (*dialog, { "Escape" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return dialog == nullptr; }));
    EXPECT_EQ (contentAlive, nullptr);
    EXPECT_FALSE (rig.main.isCurrentlyBlockedByAnotherModalComponent());

    EXPECT_EQ (DialogLauncher::launch ({ "Nothing", &rig.main }, nullptr), nullptr);
}

// A dialog that waits returns when it closes and leaves its content to the
// caller; with a window of the program on top, it opens above it.
TEST (DialogLauncher, RunsUntilClosedAboveAWindowOnTop)
{
    KS_REQUIRE_DISPLAY();
    LauncherRig rig;

    juce::Component floating;
    floating.setSize (200, 100);
    ui::TestWindow onTop { floating, nullptr, { 700, 100 } };
    onTop.window.setAlwaysOnTop (true);
    ASSERT_TRUE (DialogLauncher::isAnyWindowAlwaysOnTop());

    Content content;
    bool wasOnTop = false;
    juce::String title;
    ui::whenModal ([&] (juce::Component& modal)
    {
        wasOnTop = modal.isAlwaysOnTop();
        title = modal.getName();
        ui::typeKeysUntilClosed (modal, { "Escape" });
    });

    DialogLauncher::runUntilClosed ({ "Audio & Midi Options", &rig.main }, content);
    EXPECT_TRUE (wasOnTop);
    EXPECT_EQ (title, "Audio & Midi Options");
    EXPECT_EQ (content.getParentComponent(), nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}
