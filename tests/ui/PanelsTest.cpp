/*
 * Paints and drives two toolkit components and compares them with expected pixels, bounds and
 * command counts. The panel test puts a real window on the display, clicks and types into it, and
 * expects the shortcut to travel through the global command manager to a counting target. The
 * progress window is never shown: its children are found by name and its look is sampled from a
 * painted image.
 */
#include "support/UiTestHarness.h"
#include "app/main/AppServices.h"
#include "ui/toolkit/looks/HalvornLookAndFeel.h"
#include "ui/toolkit/windows/ProjectProgressWindow.h"
#include "ui/toolkit/PropertiesPanelBase.h"
#include "ui/toolkit/looks/UiColours.h"

using ui::pixelIs;

namespace
{
    // One command with a key, answered by a target that counts it.
    struct CountingCommand : public juce::ApplicationCommandTarget
    {
        static constexpr juce::CommandID id = 0x101200;

        juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.add (id); }

        void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& info) override
        {
            info.setInfo ("Add New Global Snapshot", "Add a new Global Snapshot to the project", "Snapshots", 0);
            info.addDefaultKeypress ('g', juce::ModifierKeys::ctrlModifier);
        }

        bool perform (const InvocationInfo&) override { ++performed; return true; }

        int performed = 0;
    };

    // Looks at direct children only. The first one with the name decides: if it is not a T the
    // result is null, with no search for a later match.
    template <typename T>
    T* childNamed (juce::Component& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildren())
            if (child->getName() == name)
                return dynamic_cast<T*> (child);

        return nullptr;
    }

    struct Panel : public PropertiesPanelBase
    {
        // A click gives the keyboard focus just to a component that asks for it, and the shortcut
        // check below depends on that focus.
        Panel() : PropertiesPanelBase (nullptr) { setWantsKeyboardFocus (true); }
    };
}

// Shortcuts must keep working while a docked panel has the keyboard focus.
TEST (PropertiesPanelBase, IsOpaqueAndPassesRealShortcutsToTheCommands)
{
    KS_REQUIRE_DISPLAY();

    juce::ApplicationCommandManager commands;
    CountingCommand target;
    commands.registerAllCommandsForTarget (&target);
    commands.setFirstCommandTarget (&target);
    commandManager = &commands;

    {
        Panel panel;
        panel.setSize (200, 120);
        EXPECT_TRUE (panel.isOpaque());
        EXPECT_TRUE (pixelIs (ui::paintComponent (panel), 100, 60, UiColours::panelBackground, 0));

        ui::TestWindow shown (panel);
        const auto centre = ui::screenCentreOf (panel);
        ui::clickAt (centre.x, centre.y);   // the user clicks into the panel
        ASSERT_TRUE (ui::pumpUntil ([&] { return panel.hasKeyboardFocus (false); }));

        ui::typeKeys (panel, { "ctrl+g" });
        EXPECT_TRUE (ui::pumpUntil ([&] { return target.performed == 1; }));
    }

    // The manager is local to this test, so the global pointer must not outlive it; the panel
    // above has already gone with its block.
    commandManager = nullptr;

    // Without a command manager (tests, tools) a panel is still built.
    Panel alone;
    EXPECT_TRUE (alone.isOpaque());
}

TEST (ProjectProgressWindow, ShowsItsStatusBarAndDots)
{
    HalvornLookAndFeel look;
    ProjectProgressWindow window (nullptr);
    window.setLookAndFeel (&look);

    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 400, 100));
    // A value outside 0 to 1 makes a JUCE progress bar draw its indeterminate form, which the
    // stripe counts below rely on.
    EXPECT_EQ (window.getProgress(), -1.0);

    auto* bar = childNamed<juce::ProgressBar> (window, "progBar");
    auto* label = childNamed<juce::Label> (window, "labelStatus");

    ASSERT_NE (bar, nullptr);
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (16, 46, 368, 12));
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (16, 16, 368, 24));
    EXPECT_EQ (label->getText(), juce::String ("Please wait"));
    EXPECT_EQ (label->getFont().getHeight(), 22.0f);

    window.setStatusText ("Loading Gala.ksp");
    EXPECT_EQ (label->getText(), juce::String ("Loading Gala.ksp"));

    // The bar picks the value up on its own timer.
    ui::pumpMessages (100);
    const auto image = ui::paintComponent (window);
    EXPECT_TRUE (pixelIs (image, 2, 2, juce::Colour (0xff3f3f3f)));
    EXPECT_TRUE (pixelIs (image, 397, 97, juce::Colour (0xff3f3f3f)));

    // The dots' centres: 20 px circles at y 71.
    EXPECT_TRUE (pixelIs (image, 176, 81, juce::Colour (0xff77ff58)));
    // Centres lie 24 px apart and the circles are 20 px wide, so 4 px stay free between them; x
    // 188 is the middle of the first gap (186 to 190).
    EXPECT_TRUE (pixelIs (image, 200, 81, juce::Colour (0xff58b2ff)));
    EXPECT_TRUE (pixelIs (image, 224, 81, juce::Colour (0xffe93e98)));
    EXPECT_TRUE (pixelIs (image, 188, 81, juce::Colour (0xff3f3f3f))) << "the dots stand apart";

    // No progress yet: the striped bar, both shades of the accent along it.
    const auto stripes = ui::countInRow (image, 52, 18, 382, UiColours::accent, 40);
    // Row 52, used in both counts, is the middle of the bar, which spans y 46 to 58.
    const auto gaps = ui::countInRow (image, 52, 18, 382, UiColours::accent.darker (0.4f), 40);
    EXPECT_GT (stripes, 20);
    EXPECT_GT (gaps, 20);

    window.setLookAndFeel (nullptr);
}
