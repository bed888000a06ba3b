/*
 * Checks the patch grid as a whole: its layout, the five buttons that hide classes of rows and
 * columns, the coupled scrolling of its three viewports, and a signal patched by mouse. Each test
 * builds a PatchGridRig, adds chains, makes the view and reads results back from the areas, the
 * settings store, the router or painted images. Tests that click need a display and a TestWindow
 * around the view; the others lay it out and paint it without one. Clicks and change messages
 * arrive through the message loop, so it is pumped before their effect is read.
 */
#include "PatchGridRig.h"
#include "ui/routing/patchgrid/PatchGridSettings.h"
#include "ui/toolkit/looks/HalvornLookAndFeel.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
using namespace AudioEngine;

struct ButtonCase
{
    const char* name;
    const char* key;
    juce::Point<int> topLeft; // with H the view's height and t the scroll-bar thickness filled in
};

// The five buttons with where they sit in a view of height h whose row
// viewport's scroll bar is t thick.
std::vector<ButtonCase> buttonCases (int h, int t)
{
    // The lower left square is 150 px high and 150 + t wide, with buttons of 37 px at a pitch of
    // 38. For h = 700 the three row buttons start at y 552; the two column buttons stand at the
    // right edge, at 624 and 662, and the lower one ends at 699, a pixel short of the view's edge.
    return {
        { "showHwInputsButton", PatchGridSettings::showHardwareInputs, { 0, h - 148 } },
        { "showChainOutputsButton", PatchGridSettings::showChainOutputs, { 38, h - 148 } },
        { "showAudiocueOutputsButton", PatchGridSettings::showAudioCueOutputs, { 76, h - 148 } },
        { "showHwOutputsButton", PatchGridSettings::showHardwareOutputs, { 150 + t - 38, h - 76 } },
        { "showChainInputsButton", PatchGridSettings::showChainInputs, { 150 + t - 38, h - 38 } },
    };
}

juce::Button* buttonOf (PatchGridView& view, const char* name)
{
    return ui::findButton (view, name);
}

// A key's value as the written "settings.xml" holds it, read by xmllint.
juce::String storedValue (const juce::File& file, const char* key)
{
    // XPath's string() gives an empty text for a missing key, so a setting that was never written
    // can't pass for a stored "0". The key stands between single quotes and must hold none itself.
    return ui::runTool ({ "xmllint", "--xpath", "string(/PROPERTIES/VALUE[@name='" + juce::String (key) + "']/@val)",
                          file.getFullPathName() }).trim();
}
} // namespace

TEST (PatchGridView, AnEmptyStoreShowsEverythingWithTheButtonsOffInTheLowerLeftSquare)
{
    PatchGridRig rig;
    ASSERT_NE (rig.device, nullptr);
    rig.addChain ("A");
    auto& view = rig.makeView (900, 700);
    const auto t = view.getRowViewport().getScrollBarThickness();

    for (const auto& c : buttonCases (700, t))
    {
        auto* button = buttonOf (view, c.name);
        ASSERT_NE (button, nullptr) << c.name;
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (c.topLeft.x, c.topLeft.y, 37, 37)) << c.name;
        EXPECT_FALSE (button->getToggleState()) << c.name;
        EXPECT_TRUE (button->getTooltip().startsWith ("Show the ")) << c.name;
    }

    // The three viewports leave just the square free: 150 + t and 750 - t add up to the width of
    // 900, 550 and 150 to the height of 700.
    EXPECT_EQ (view.getRowViewport().getBounds(), juce::Rectangle<int> (0, 0, 150 + t, 550));
    EXPECT_EQ (view.getColumnViewport().getBounds(), juce::Rectangle<int> (150 + t, 550, 750 - t, 150));
    EXPECT_EQ (view.getXpointViewport().getBounds(), juce::Rectangle<int> (150 + t, 0, 750 - t, 550));

    for (auto* area : { &view.getRowArea(), &view.getColumnArea() })
        for (int i = 0; i < area->getNumNodes(); ++i)
            EXPECT_TRUE (area->getNode (i)->isVisible()) << area->getNode (i)->getNodeId();

    const auto image = ui::paintComponent (view);
    // Bare ground of the square: y 680 is below the upper buttons, which end at 589, and x 60 is
    // left of the lower ones, which start at 112 + t.
    EXPECT_TRUE (ui::pixelIs (image, 60, 680, juce::Colour (0xff1c1c20)));

    // Each symbol stands out on its button, off and on.
    for (const auto& c : buttonCases (700, t))
    {
        auto* button = buttonOf (view, c.name);
        const auto off = ui::paintComponent (*button);
        EXPECT_GE (ui::strongestContrast (off, off.getBounds().reduced (8), off.getPixelAt (2, 18)), 4.5) << c.name;
        // Without a notification the button changes its look but tells no listener, so the loop
        // hides nothing in the view.
        button->setToggleState (true, juce::dontSendNotification);
        const auto on = ui::paintComponent (*button);
        EXPECT_GE (ui::strongestContrast (on, on.getBounds().reduced (8), UiColours::panelBackground), 4.5) << c.name;
        button->setToggleState (false, juce::dontSendNotification);
    }
}

TEST (PatchGridView, ButtonsStoreTheirKeysAtOnceAndANewViewAppliesThem)
{
    KS_REQUIRE_DISPLAY();
    PatchGridRig rig;
    ASSERT_NE (rig.device, nullptr);
    auto a = rig.addChain ("A");
    // addConnection takes both nodes and then both channels, unlike isConnected, which pairs each
    // node with its channel. This one leads hardware input 0 to A's input 0, the next A's output 0
    // to hardware output 1.
    ASSERT_TRUE (rig.router().addConnection (hardwareInputNodeId, (std::uint32_t) a->getProcessorId(), 0, 0, true));
    ASSERT_TRUE (rig.router().addConnection ((std::uint32_t) a->getProcessorId(), hardwareOutputNodeId, 0, 1, true));
    const auto routing = rig.router().getConnections();

    auto& view = rig.makeView (900, 700);
    {
        // The window lives for this block alone, so it has let go of the view before the view is
        // destroyed further down.
        ui::TestWindow shown (view, nullptr, { 100, 100 });

        for (const auto& c : buttonCases (700, view.getRowViewport().getScrollBarThickness()))
        {
            auto* button = buttonOf (view, c.name);
            const auto p = ui::screenCentreOf (*button);
            ui::clickAt (p.x, p.y);
            ASSERT_TRUE (ui::pumpUntil ([&] { return ! PatchGridSettings::isShown (c.key); })) << c.name;
            EXPECT_TRUE (button->getToggleState()) << c.name << " is on while its class is hidden";
        }
    }

    // Nothing shows but the listen bus; the routing is as it was.
    EXPECT_EQ (view.getRowArea().getIndexOf ((int) hardwareInputNodeId, 0), -1);
    EXPECT_EQ (view.getRowArea().getIndexOf (a->getProcessorId(), 0), -1);
    EXPECT_EQ (view.getRowArea().getIndexOf ((int) audioCueEngineNodeId, 0), -1);
    // Indices count visible channels: the listen bus, which none of the five buttons governs,
    // moves up to row 0. Both classes of column are hidden, hence the width of 0.
    EXPECT_EQ (view.getRowArea().getIndexOf ((int) listenBusNodeId, 0), 0);
    EXPECT_EQ (view.getColumnArea().getWidth(), 0);
    EXPECT_EQ (rig.router().getConnections(), routing);

    // Written to "settings.xml" as they changed.
    auto& store = rig.settings.get();
    // xmllint reads the file and not the store in memory, so pending changes have to be on disk
    // first.
    ASSERT_TRUE (store.saveIfNeeded());
    for (const auto& c : buttonCases (700, 0))
        EXPECT_EQ (storedValue (store.getFile(), c.key), "0") << c.key;

    // A new view on the same store starts with them hidden; a chain made
    // now gets a hidden row and column.
    rig.view.reset();
    // makeView constructs a new view before it drops the old one; the reset above keeps the two
    // from existing together.
    auto& again = rig.makeView (900, 700);
    auto b = rig.addChain ("B");
    EXPECT_EQ (again.getColumnArea().getIndexOf (b->getProcessorId(), 0), -1);
    EXPECT_EQ (again.getRowArea().getIndexOf (b->getProcessorId(), 0), -1);
    EXPECT_TRUE (buttonOf (again, "showChainInputsButton")->getToggleState());

    // Showing the chain inputs brings every chain's column back, the
    // connections with them.
    again.setChainInputsVisible (true);
    again.setHardwareInputsVisible (true);
    // The hardware outputs are still hidden, so the columns are A's inputs at 0 and 1 and B's at 2
    // and 3.
    EXPECT_EQ (again.getColumnArea().getIndexOf (b->getProcessorId(), 1), 3);
    EXPECT_FALSE (buttonOf (again, "showChainInputsButton")->getToggleState());
    ASSERT_TRUE (store.saveIfNeeded());
    EXPECT_EQ (storedValue (store.getFile(), PatchGridSettings::showChainInputs), "1");

    const auto image = ui::paintComponent (again.getXpointArea());
    // Pixel (12, 12) is the centre of cell (0, 0). With the hardware outputs shown, the same
    // connection would sit in column 2.
    EXPECT_TRUE (ui::pixelIs (image, 12, 12, UiColours::accent)) << "hardware input 1 into A's input 1";
}

TEST (PatchGridView, TheMatrixAndTheLabelsScrollTogether)
{
    PatchGridRig rig;
    ASSERT_NE (rig.device, nullptr);

    for (int i = 0; i < 20; ++i)
        rig.addChain ("Chain " + juce::String (i + 1));

    auto& view = rig.makeView (600, 500);
    auto& matrix = view.getXpointViewport();
    auto& rows = view.getRowViewport();
    auto& columns = view.getColumnViewport();
    // Twenty stereo chains and two hardware outputs make 42 columns of 25 px, 1050 px in all. That
    // leaves room for the positions set below; a viewport clamps a position beyond its content,
    // and the comparisons would then fail.
    ASSERT_GT (view.getXpointArea().getHeight(), matrix.getHeight());
    ASSERT_GT (view.getXpointArea().getWidth(), matrix.getWidth());

    PatchGridRig::settle(); // the messages of the view's own layout have gone

    matrix.setViewPosition (300, 200);
    PatchGridRig::settle (20);
    EXPECT_EQ (rows.getViewPositionY(), 200);
    EXPECT_EQ (columns.getViewPositionX(), 300);

    // The row labels pass on their y alone, so the matrix goes to 125 and keeps its x of 300; the
    // column labels then change x and leave y.
    rows.setViewPosition (0, 125);
    PatchGridRig::settle (20);
    EXPECT_EQ (matrix.getViewPosition(), juce::Point<int> (300, 125));

    columns.setViewPosition (50, 0);
    PatchGridRig::settle (20);
    EXPECT_EQ (matrix.getViewPosition(), juce::Point<int> (50, 125));

    // Settled: nothing moves any more.
    PatchGridRig::settle (100);
    EXPECT_EQ (matrix.getViewPosition(), juce::Point<int> (50, 125));
    EXPECT_EQ (rows.getViewPositionY(), 125);
    EXPECT_EQ (columns.getViewPositionX(), 50);
}

TEST (PatchGridView, ClickedCellsCarryTheHardwareInputThroughAChainToTheSecondOutput)
{
    KS_REQUIRE_DISPLAY();
    PatchGridRig rig;
    ASSERT_NE (rig.device, nullptr);
    auto first = rig.addChain ("Vocals", 4);
    auto second = rig.addChain ("Guitar", 2);
    auto third = rig.addChain ("Keys", 1);
    first->setColour (0xffe0604a);
    second->setColour (0xff4ac0e0);
    third->setColour (0xffb060e0);
    // The other chains carry something too, for the picture.
    ASSERT_TRUE (rig.router().addConnection (hardwareInputNodeId, (std::uint32_t) second->getProcessorId(), 1, 0, true));
    ASSERT_TRUE (rig.router().addConnection ((std::uint32_t) second->getProcessorId(), (std::uint32_t) third->getProcessorId(), 0, 0, true));
    ASSERT_TRUE (rig.router().addConnection ((std::uint32_t) second->getProcessorId(), (std::uint32_t) third->getProcessorId(), 1, 1, true));

    auto& view = rig.makeView (1100, 900);
    HalvornLookAndFeel look;
    ui::TestWindow shown (view, &look, { 60, 40 });
    auto& rows = view.getRowArea();
    auto& columns = view.getColumnArea();
    auto& matrix = view.getXpointArea();
    auto cellOnScreen = [&] (int column, int row)
    {
        // Cells are 25 px square and 12 px in is the middle: column 2, row 0 gives (62, 12) from
        // the matrix's corner. The corner is asked for on each call, so a scrolled matrix is still
        // hit correctly.
        return matrix.getScreenPosition() + juce::Point<int> (column * 25 + 12, row * 25 + 12);
    };

    const auto id = (std::uint32_t) first->getProcessorId();
    auto p = cellOnScreen (columns.getIndexOf ((int) id, 0), rows.getIndexOf ((int) hardwareInputNodeId, 0));
    ui::clickAt (p.x, p.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.router().isConnected (hardwareInputNodeId, 0, id, 0); }));

    p = cellOnScreen (columns.getIndexOf ((int) hardwareOutputNodeId, 1), rows.getIndexOf ((int) id, 0));
    ui::clickAt (p.x, p.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.router().isConnected (id, 0, hardwareOutputNodeId, 1); }));

    rig.core().resumeProcessing();
    PatchGridRig::settle (100);
    rig.device->runBlocks (4);
    // Input 0 goes into the chain's left channel and from there to output 1, through four gain
    // plug-ins that must leave the value as it is. Output 0 stays silent: the third chain gets a
    // signal too, but isn't patched to an output.
    EXPECT_FLOAT_EQ (rig.device->getLastOutputSample (1), TestAudioDevice::inputValueFor (0));
    EXPECT_FLOAT_EQ (rig.device->getLastOutputSample (0), 0.0f);

    // The picture: the pointer resting on the cell from the second chain's
    // right channel into the third chain's right input.
    const juce::Point<int> resting { columns.getIndexOf ((int) third->getProcessorId(), 1), rows.getIndexOf (second->getProcessorId(), 1) };
    p = cellOnScreen (resting.x, resting.y);
    ui::runTool ({ "xdotool", "mousemove", juce::String (p.x), juce::String (p.y) });
    ASSERT_TRUE (ui::pumpUntil ([&] { return matrix.getHoverCell() == resting; }));
    ui::pumpMessages (200);
    ASSERT_TRUE (ui::takeScreenshot (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("patch-grid-view.png")));
}
