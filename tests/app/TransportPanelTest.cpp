/*
 * Checks the time formatter on its own, then the transport panel in the running main window.
 * TransportRig unrolls the docked panel and hands the window tests its content and the
 * GraphProcessor behind it, so that what the labels and buttons show can be compared with what the
 * transport holds. Input goes in as screen clicks, typed keys, label edits or direct calls on the
 * transport. The results arrive through the message loop, so a test pumps messages before it reads
 * them. The window tests first assert that JACK runs and that the panel was found.
 */
#include "AppWindowRig.h"
#include "app/commands/AppCommands.h"
#include "app/panels/TransportPanel.h"
#include "engine/AudioCore.h"
#include "engine/graph/GraphProcessor.h"
#include "ui/dock/DockablePanelComponent.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

// The fraction is cut off towards zero, not rounded: 59.99 stays at 59 seconds, and -61.5 becomes
// one minute and one second behind a minus sign. Hours are not wrapped and may take a third digit:
// 360000 / 3600 = 100. NaN reads as zero.
TEST (TransportPanel, FormatsTheTimeAsHoursMinutesAndSeconds)
{
    const struct
    {
        double seconds;
        const char* text;
    } cases[] = {
        { 0.0, "00:00:00" },       { 59.99, "00:00:59" },  { 60.0, "00:01:00" },
        { 3600.0, "01:00:00" },    { 3725.4, "01:02:05" }, { 35999.9, "09:59:59" },
        { 360000.0, "100:00:00" }, { -61.5, "-00:01:01" }, { std::numeric_limits<double>::quiet_NaN(), "00:00:00" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatTransportTime (c.seconds), juce::String (c.text)) << c.seconds;
}

namespace
{
    // The transport panel of the running main window, unrolled in its column.
    struct TransportRig : AppWindowRig
    {
        TransportRig()
        {
            // The base class is built before this body runs, so the main window's panel manager
            // can be asked here.
            panel = ui().getPanelManager()->transportPanel;

            // The column above it rolled up, so that the transport's rows
            // stand whole on the screen the test clicks.
            if (auto* cueLists = ui().getPanelManager()->getPanelById (610))
                cueLists->setRolledUp (true);

            if (panel != nullptr)
            {
                panel->setRolledUp (false);
                // A missing panel or a content of another type leaves this null. The constructor
                // reports nothing itself; the tests assert on the pointer before they use it.
                content = dynamic_cast<TransportPanel*> (panel->getContentComponent());
            }

            // Rolling panels up and down moves the rows, so the message loop runs before a test
            // takes screen positions.
            ui::pumpMessages (200);
        }

        GraphProcessor& transport() { return *data().getAudioCore()->getGraphProcessor(); }

        void click (juce::Component& component)
        {
            // The centre is taken anew at each click, so a button that the layout has moved is hit
            // where it stands now. The click goes to a place on the screen, so the panel must be
            // in sight.
            const auto centre = ui::screenCentreOf (component);
            ui::clickAt (centre.x, centre.y);
        }

        // The label's editor opened, given the text and closed with it, as
        // Return closes it.
        static void enter (juce::Label& label, const juce::String& text)
        {
            label.showEditor();
            // A fatal assertion returns from this helper only, and the helper must be void for it
            // to compile. The calling test runs on.
            ASSERT_NE (label.getCurrentTextEditor(), nullptr);
            label.getCurrentTextEditor()->setText (text, false);
            // False keeps the typed text, so the label takes it as an edit; true would discard it
            // and nothing would reach the transport.
            label.hideEditor (false);
        }

        // Neither pointer is owned here: both lead into the main window's panels, and null means
        // not found.
        DockablePanelComponent* panel = nullptr;
        TransportPanel* content = nullptr;
    };
} // namespace

// Layout, texts and pixels are checked on a panel built here, the command bindings on the one
// docked in the main window.
TEST (TransportPanel, IsBuiltWithItsTextsButtonsAndLayout)
{
    KS_REQUIRE_DISPLAY();
    TransportRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    ASSERT_NE (rig.content, nullptr);

    // A fresh one, at the size it makes itself.
    TransportPanel fresh (&rig.data());
    EXPECT_EQ (fresh.getBounds(), juce::Rectangle<int> (0, 0, 222, 120));
    EXPECT_TRUE (fresh.getWantsKeyboardFocus());

    // The two halves of the time signature stand one on the other without a gap: the upper starts
    // at 66 and is 16 high, so the lower starts at 82.
    const struct
    {
        juce::Label& label;
        const char* text;
        const char* tooltip;
        juce::Rectangle<int> bounds;
        bool editable;
    } labels[] = {
        { fresh.getTimeLabel(), "00:00:00", "Project time position", { 8, 67, 111, 32 }, false },
        { fresh.getTempoLabel(), "120.0", "Project Tempo in BPM", { 125, 67, 67, 32 }, true },
        { fresh.getUpperTimeLabel(), "4", "Double click to set time signature (Upper part)", { 190, 66, 20, 16 }, true },
        { fresh.getLowerTimeLabel(), "4", "Double click to set time signature (Lower part)", { 190, 82, 20, 16 }, true },
    };

    for (const auto& l : labels)
    {
        SCOPED_TRACE (l.text);
        EXPECT_EQ (l.label.getText(), juce::String (l.text));
        EXPECT_EQ (l.label.getTooltip(), juce::String (l.tooltip));
        EXPECT_EQ (l.label.getBounds(), l.bounds);
        // The time is for reading only. The other three open an editor on a double click and not
        // on a single one.
        EXPECT_EQ (l.label.isEditableOnDoubleClick(), l.editable);
        EXPECT_FALSE (l.label.isEditableOnSingleClick());
        EXPECT_TRUE (ui::labelTextFits (l.label));
    }

    // The captions, both named as the program names them.
    juce::StringArray captions;

    for (auto* child : fresh.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getName() == "labelTempoLabel")
            captions.add (label->getText() + " " + label->getBounds().toString());

    // Both captions share one component name, so text and bounds tell them apart. The comparison
    // also fails on a third label of that name or on a changed child order.
    EXPECT_EQ (captions, juce::StringArray ({ "Time: 8 60 47 16", "Tempo: 126 60 47 16" }));

    // The buttons in one row, and the three transport buttons bound to
    // their commands, whose descriptions are their tooltips.
    auto& bar = *fresh.getPlayButton().getParentComponent();
    // The row leaves the same margin left and right: 3 + 216 + 3 = 222, the panel's width.
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (3, 3, 216, 49));
    EXPECT_EQ (bar.getNumChildComponents(), 4);

    const struct
    {
        IconButton& button;
        juce::CommandID command;
    } bound[] = {
        { rig.content->getReturnToZeroButton(), AppCommands::returnToZero },
        { rig.content->getPlayButton(), AppCommands::startStopTransport },
        { rig.content->getMidiSyncButton(), AppCommands::midiClockSync },
    };

    for (const auto& b : bound)
    {
        SCOPED_TRACE (b.button.getName());
        EXPECT_EQ (b.button.getCommandID(), b.command);
        // The expected text comes from the command table, so rewording a command needs no change
        // here.
        EXPECT_EQ (b.button.getTooltip(), juce::String (AppCommands::find (b.command)->description));
        EXPECT_TRUE (b.button.isEnabled());
    }

    EXPECT_EQ (rig.content->getTapTempoButton().getTooltip(), juce::String ("Tap the beat to set the project tempo"));
    // A tap counts when the button goes down, so how long it is held does not shift the beat.
    EXPECT_TRUE (rig.content->getTapTempoButton().getTriggeredOnMouseDown());

    // The backdrop behind the readouts, on the panel's own background; the
    // captions and readouts read on it.
    const auto image = ui::paintComponent (fresh);
    // Two points just inside opposite corners of the backdrop and two just outside them pin its
    // edges: the upper left corner lies between (1, 58) and (4, 61).
    EXPECT_TRUE (ui::pixelIs (image, 215, 100, juce::Colour (TransportPanel::backdropColour), 0));
    EXPECT_TRUE (ui::pixelIs (image, 4, 61, juce::Colour (TransportPanel::backdropColour), 0));
    EXPECT_TRUE (ui::pixelIs (image, 1, 58, UiColours::panelBackground, 0));
    EXPECT_TRUE (ui::pixelIs (image, 220, 104, UiColours::panelBackground, 0));

    for (auto area : { juce::Rectangle<int> (8, 60, 47, 16), juce::Rectangle<int> (126, 60, 47, 16),
                       juce::Rectangle<int> (8, 75, 111, 20), juce::Rectangle<int> (190, 66, 20, 32) })
        EXPECT_GE (ui::strongestContrast (image, area, juce::Colour (TransportPanel::backdropColour)), 4.5) << area.toString();

    // The symbols read on their buttons, off and on.
    for (auto* button : { &fresh.getReturnToZeroButton(), &fresh.getPlayButton(), &fresh.getTapTempoButton(), &fresh.getMidiSyncButton() })
    {
        for (auto on : { false, true })
        {
            // Without a notification only the look changes, and no listener takes it for a click.
            button->setToggleState (on, juce::dontSendNotification);
            const auto face = button->findColour (on ? IconButton::backgroundOnColourId : IconButton::backgroundColourId);
            // Eight pixels are cut from each side, so that the button's edge cannot pass for a
            // readable symbol.
            EXPECT_GE (ui::strongestContrast (ui::paintComponent (*button), button->getLocalBounds().reduced (8), face), 4.5)
                << button->getName() << (on ? " on" : " off");
        }
    }
}

TEST (TransportPanel, FollowsTheTransportPlayingOnTheDevice)
{
    KS_REQUIRE_DISPLAY();
    TransportRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    ASSERT_NE (rig.content, nullptr);
    ASSERT_NE (rig.data().getAudioCore()->getCurrentAudioDevice(), nullptr);

    auto& panel = *rig.content;
    auto& transport = rig.transport();
    ASSERT_TRUE (panel.isShowing());

    // Played with its button: the time runs on from the device's blocks.
    rig.click (panel.getPlayButton());
    ASSERT_TRUE (ui::pumpUntil ([&] { return transport.isPlaying(); }));
    ASSERT_TRUE (ui::pumpUntil ([&] { return panel.getPlayButton().getToggleState() && panel.isTimerRunning(); }));
    // Seconds are cut, not rounded, so this text stands only while the position is from 2.0 to
    // just under 3.0 seconds.
    ASSERT_TRUE (ui::pumpUntil ([&] { return panel.getTimeLabel().getText() == "00:00:02"; }, 8000))
        << panel.getTimeLabel().getText().toStdString();

    const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("transport-panel-in-app.png");
    ASSERT_TRUE (ui::takeScreenshot (png));

    // Stopped with it again: the time stands, the refresh stops.
    rig.click (panel.getPlayButton());
    // Waiting for the timer as well matters: while it runs, a refresh could still change the text
    // read below.
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! transport.isPlaying() && ! panel.isTimerRunning(); }));
    EXPECT_FALSE (panel.getPlayButton().getToggleState());
    const auto stoppedAt = panel.getTimeLabel().getText();
    // Longer than a whole second, so a time still running would show another text by now.
    ui::pumpMessages (1200);
    EXPECT_EQ (panel.getTimeLabel().getText(), stoppedAt);
    EXPECT_EQ (stoppedAt, formatTransportTime (transport.getTimeInSeconds()));

    rig.click (panel.getReturnToZeroButton());
    ASSERT_TRUE (ui::pumpUntil ([&] { return panel.getTimeLabel().getText() == "00:00:00"; }));
    // The label alone would not prove the return: any position under one second reads 00:00:00
    // too.
    EXPECT_EQ (transport.getSamplePosition(), 0);
}

TEST (TransportPanel, TapsSetTheTempoAndEntriesTheTransportRefusesAreReplaced)
{
    KS_REQUIRE_DISPLAY();
    TransportRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    ASSERT_NE (rig.content, nullptr);

    auto& panel = *rig.content;
    auto& transport = rig.transport();
    auto& tap = panel.getTapTempoButton();

    // Differs from the 120.0 that the taps give below, so the change of the label proves that they
    // were taken.
    transport.setTempo (90.0);
    ASSERT_TRUE (ui::pumpUntil ([&] { return panel.getTempoLabel().getText() == "90.0"; }));

    // The first tap lights the button and leaves the tempo.
    rig.click (tap);
    ASSERT_TRUE (ui::pumpUntil ([&] { return tap.getToggleState(); }));
    EXPECT_EQ (panel.getTempoLabel().getText(), juce::String ("90.0"));

    // Two taps 500 ms apart, timed exactly: 120 beats per minute.
    const auto now = juce::Time::getMillisecondCounterHiRes();
    // Five seconds ahead of the clicked tap, longer than the two seconds that end a series, so the
    // pair starts a series of its own. Its one interval gives 60000 / 500 = 120.
    transport.tapTempoAt (now + 5000.0);
    transport.tapTempoAt (now + 5500.0);
    ASSERT_TRUE (ui::pumpUntil ([&] { return panel.getTempoLabel().getText() == "120.0"; }));
    EXPECT_TRUE (tap.getToggleState());

    // The series ends two seconds after its last tap, and the button goes dark.
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! tap.getToggleState(); }, 6000));
    EXPECT_FALSE (transport.isTapping());

    // Typed as a user types it: a tempo too large for single precision.
    auto& tempo = panel.getTempoLabel();
    const auto tempoSpot = ui::screenCentreOf (tempo);
    ui::clickAt (tempoSpot.x, tempoSpot.y, 1, 2);
    ASSERT_TRUE (ui::pumpUntil ([&] { return tempo.getCurrentTextEditor() != nullptr; }));
    ui::typeKeys (tempo, { "ctrl+a", "1", "e", "3", "9", "Return" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return tempo.getCurrentTextEditor() == nullptr; }));
    ui::pumpMessages (100);
    EXPECT_EQ (transport.getTempo(), 120.0);
    EXPECT_EQ (tempo.getText(), juce::String ("120.0"));

    // The rows build on each other, and each holds the state after its entry. A refused entry
    // repeats the values of the row above: "-8" leaves 7/4 standing. Moving or adding a row means
    // checking those that follow.
    const struct
    {
        juce::Label& label;
        const char* text;
        double tempo;
        int numerator;
        int denominator;
    } entries[] = {
        { tempo, "0", 120.0, 4, 4 },
        { tempo, "x", 120.0, 4, 4 },
        { tempo, "1e39", 120.0, 4, 4 },
        { tempo, "nan", 120.0, 4, 4 },
        { tempo, "1000", 120.0, 4, 4 },
        { tempo, "999", 999.0, 4, 4 },
        { tempo, "98.25", 98.25, 4, 4 },
        { panel.getUpperTimeLabel(), "0", 98.25, 4, 4 },
        { panel.getUpperTimeLabel(), "x", 98.25, 4, 4 },
        { panel.getUpperTimeLabel(), "inf", 98.25, 4, 4 },
        { panel.getUpperTimeLabel(), "7", 98.25, 7, 4 },
        { panel.getLowerTimeLabel(), "-8", 98.25, 7, 4 },
        { panel.getLowerTimeLabel(), "7", 98.25, 7, 7 },
    };

    const auto show = rig.folder.getChildFile ("Tempo.rack2");

    for (const auto& e : entries)
    {
        SCOPED_TRACE (e.label.getName() + " " + e.text);
        // Saving before each entry clears the unsaved mark, so the mark read afterwards can only
        // come from this entry.
        ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
        // Taken before the entry to tell an edit from a refusal: "1000" leaves 120.0 and 4/4 as
        // they were, so no edit is expected, while "999" changes the tempo and must mark the
        // project.
        const auto before = std::make_tuple (transport.getTempo(), transport.getTimeSignatureNumerator(),
                                             transport.getTimeSignatureDenominator());
        TransportRig::enter (e.label, e.text);
        ui::pumpMessages (50);

        // The tempo and the metre are saved with the show: one the transport
        // took is an edit, one it refused is none.
        EXPECT_EQ (rig.project().hasUnsavedChanges(), before != std::make_tuple (e.tempo, e.numerator, e.denominator));
        // The transport keeps the entry in full, 98.25, though the label shows a single decimal.
        // The exact comparison holds because the tempos in the table have exact double values.
        EXPECT_EQ (transport.getTempo(), e.tempo);
        EXPECT_EQ (transport.getTimeSignatureNumerator(), e.numerator);
        EXPECT_EQ (transport.getTimeSignatureDenominator(), e.denominator);

        // The label shows what the transport holds, whatever was typed.
        EXPECT_EQ (tempo.getText(), juce::String (e.tempo, 1));
        EXPECT_EQ (panel.getUpperTimeLabel().getText(), juce::String (e.numerator));
        EXPECT_EQ (panel.getLowerTimeLabel().getText(), juce::String (e.denominator));
    }
}
