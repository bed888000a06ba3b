/*
 * Checks the header bar of a plug-in window, and then the windows the manager opens, moves,
 * selects and closes. The header tests put a bar on a plain component and read its sizes, children
 * and painted pixels, so they need no screen. The window tests go through the rig's manager: they
 * show a plug-in's window, fetch it with getPluginWindow and compare the header window, the editor
 * window and the plug-in's own state. Real clicks and window system events arrive late, so those
 * tests pump messages before they look. A container the test makes itself must have its window
 * closed before the container goes.
 */
#include "PluginWindowRig.h"
#include "../processors/TestPluginInstance.h"
#include "project/ProjectDialogs.h"
#include "storage/AppSettings.h"
#include "control/ControllerManager.h"
#include "control/maps/ControllerTransformOptions.h"
#include "ui/routing/chains/ChainPlugBox.h"
#include "ui/toolkit/looks/UiColours.h"
#include "ui/toolkit/windows/OwnedWindow.h"

namespace
{
// A header bar over a stand-in editor window of the given width.
struct HeaderOnEditor
{
    // The editor has its width before the header is built on it: tests read the header's size
    // straight after construction, with no later resize to correct it.
    HeaderOnEditor (PluginWindowRig& rig, PluginContainer& plugin, int editorWidth)
    {
        editor.setSize (editorWidth, 200);
        header = std::make_unique<PluginHeaderComponent> (&editor, plugin, *rig.manager);
    }

    // Declared before the header, so it is destroyed after it: the header holds a pointer to this
    // component.
    juce::Component editor;
    std::unique_ptr<PluginHeaderComponent> header;
};

// Gives the child as a plain component, which is enough for positions and visibility; tests that
// need a button's state or a label's text cast it themselves.
juce::Component* child (juce::Component& root, const juce::String& name)
{
    return childNamed<juce::Component> (root, name);
}

// A container around a fake instance with chosen channel counts, for layouts the real test
// plug-ins do not offer. It is not added to the data module, so the caller's pointer has to keep
// it alive for as long as a header shows it.
std::shared_ptr<PluginContainer> containerWith (DataModule& data, int inputs, int outputs)
{
    return std::make_shared<PluginContainer> (std::make_unique<TestPluginInstance> (inputs, outputs), data);
}
} // namespace

// The header is one pixel wider than its editor and at least 30 wide. A narrow one breaks into two
// rows of 33, a wider one has a single row, and compact mode is 16 high at a width that would
// otherwise take two rows.
TEST (PluginHeader, LayoutFollowsTheEditorWidth)
{
    PluginWindowRig rig;
    auto* plugin = rig.addFreePlugin ("Keys");

    struct Case
    {
        int editorWidth;
        bool compact;
        juce::Point<int> size;
        bool twoRows;
    };

    // An editor of 300 gives 301 and two rows, 349 gives 350 and one row, so the change lies
    // between those widths. An editor of 10 would give 11, but the minimum of 30 holds.
    const Case cases[] = {
        { 300, false, { 301, 66 }, true },
        { 349, false, { 350, 33 }, false },
        { 300, true, { 301, 16 }, false },
        { 10, false, { 30, 66 }, true },
    };

    for (const auto& c : cases)
    {
        HeaderOnEditor bar (rig, *plugin, c.editorWidth);
        bar.header->setCompact (c.compact);
        auto& h = *bar.header;
        EXPECT_EQ (juce::Point<int> (h.getWidth(), h.getHeight()), c.size) << c.editorWidth;
        EXPECT_EQ (h.hasTwoRows(), c.twoRows) << c.editorWidth;
        EXPECT_EQ (h.getHeaderHeight(), c.size.y);

        // Compact mode hides the five state buttons and keeps the name, close and options, whose
        // buttons shrink to 15 to fit the height of 16.
        if (c.compact)
        {
            for (auto* name : { "powerButton", "bypassButton", "audioMuteButton", "midiMuteButton", "isoButton" })
                EXPECT_FALSE (child (h, name)->isVisible()) << name;

            EXPECT_EQ (child (h, "closeButton")->getHeight(), 15);
            EXPECT_EQ (child (h, "optionsButton")->getHeight(), 15);
            EXPECT_TRUE (child (h, "plugNameLabel")->isVisible());
        }
        else if (c.twoRows)
        {
            // The total height is 66, so a top edge at 32 puts the state buttons in the lower row.
            EXPECT_EQ (child (h, "powerButton")->getY(), 32);
        }
    }

    // The editor growing widens the header with it.
    HeaderOnEditor bar (rig, *plugin, 300);
    // Only the editor is resized here, so the header has to notice by itself. The step from 301 to
    // 501 also takes it from two rows back to one, hence the height of 33.
    bar.editor.setSize (500, 200);
    EXPECT_EQ (bar.header->getWidth(), 501);
    EXPECT_EQ (bar.header->getHeight(), 33);
}

// A meter takes 15 pixels per channel until it reaches the header's width divided by 5.5. At 700
// wide the limit is 127: 8 channels take 120 and stay below it, while 16 would take 240 and are
// cut.
TEST (PluginHeader, MetersAreSizedByChannelsUpToAFifthAndAHalf)
{
    PluginWindowRig rig;

    struct Case
    {
        int inputs, outputs, inputWidth, outputWidth;
    };

    const Case cases[] = {
        { 2, 2, 30, 30 },
        { 2, 16, 30, 127 }, // 700 / 5.5, rounded
        { 8, 2, 120, 30 },
    };

    for (const auto& c : cases)
    {
        auto plugin = containerWith (rig.data(), c.inputs, c.outputs);
        // An editor of 699 makes the header exactly 700 wide, the width the expected limit is
        // worked out from.
        HeaderOnEditor bar (rig, *plugin, 699);
        auto& h = *bar.header;
        ASSERT_EQ (h.getWidth(), 700);
        auto* power = child (h, "powerButton");
        juce::Array<LevelMeter*> meters;

        // The meters are told apart only by their order among the header's children, input first
        // and output second. Adding them in another order would swap the two expectations below.
        for (auto* c2 : h.getChildren())
            if (auto* meter = dynamic_cast<LevelMeter*> (c2))
                meters.add (meter);

        ASSERT_EQ (meters.size(), 2);
        auto* in = meters[0];
        auto* out = meters[1];
        EXPECT_EQ (out->getWidth(), c.outputWidth) << c.outputs << " outputs";
        EXPECT_EQ (in->getWidth(), c.inputWidth) << c.inputs << " inputs";
        // The row is packed from the power button leftwards with gaps of 2. With 2 inputs and 16
        // outputs and the button at x, the output meter spans x - 129 to x - 2, the input meter x
        // - 161 to x - 131, and the name ends at x - 161.
        EXPECT_EQ (out->getRight(), power->getX() - 2);
        EXPECT_EQ (in->getRight(), out->getX() - 2);
        EXPECT_EQ (child (h, "plugNameLabel")->getRight(), in->getX()) << "the name ends where the meters begin";
    }
}

// The colour strip pushes both labels of a chained plug-in from 2 to 15, while a free plug-in
// keeps the whole width for its name.
TEST (PluginHeader, APluginInAChainShowsTheChainColourAtItsLeft)
{
    PluginWindowRig rig;
    auto chain = rig.makeChain ("Bass");
    chain->setColour (0xffd0402b);
    auto* plugin = rig.addPlugin (*chain, testplugins::Kind::gain, "Comp");
    auto* free = rig.addFreePlugin ("Free");

    HeaderOnEditor inChain (rig, *plugin, 499);
    HeaderOnEditor outside (rig, *free, 499);

    EXPECT_EQ (child (*inChain.header, "plugNameLabel")->getX(), 15);
    EXPECT_EQ (child (*inChain.header, "typeLabel")->getX(), 15);
    EXPECT_EQ (child (*outside.header, "plugNameLabel")->getX(), 2);

    // Pixel 7 lies inside the strip and pixel 16 just past the labels' left edge, so the pair
    // shows that the colour is there and that it stops before the text.
    const auto image = ui::paintComponent (*inChain.header);
    EXPECT_TRUE (ui::pixelIs (image, 7, 20, juce::Colour (chain->getColour())));
    EXPECT_FALSE (ui::coloursMatch (image.getPixelAt (16, 32), juce::Colour (chain->getColour())));
}

// Tests both directions: a click on the header changes the processor, and a change made on the
// processor shows in the header.
TEST (PluginHeader, StateButtonsSwitchTheProcessorAndFollowIt)
{
    PluginWindowRig rig;
    auto* plugin = rig.addFreePlugin ("Keys");
    HeaderOnEditor bar (rig, *plugin, 499);
    auto& h = *bar.header;

    auto* bypass = dynamic_cast<juce::Button*> (child (h, "bypassButton"));
    auto* midiMute = dynamic_cast<juce::Button*> (child (h, "midiMuteButton"));
    auto* iso = dynamic_cast<juce::Button*> (child (h, "isoButton"));

    bypass->triggerClick();
    midiMute->triggerClick();
    iso->triggerClick();
    // triggerClick only posts the click, so the processor has not changed until the messages have
    // run.
    ui::pumpMessages (50);

    EXPECT_TRUE (plugin->isBypassed());
    EXPECT_TRUE (plugin->isMidiMuted());
    EXPECT_TRUE (plugin->isIsolated());
    EXPECT_TRUE (bypass->getToggleState());
    EXPECT_TRUE (midiMute->getToggleState());

    // No messages are pumped from here on: the button, the name and the compact layout have to
    // follow the processor within the call itself.
    plugin->setAudioMute (true, true);
    EXPECT_TRUE (dynamic_cast<juce::Button*> (child (h, "audioMuteButton"))->getToggleState());

    plugin->setName ("Lead", true);
    // Compared with the display name rather than with "Lead", because the display name is what the
    // label promises to show.
    EXPECT_EQ (dynamic_cast<juce::Label*> (child (h, "plugNameLabel"))->getText(), plugin->getDisplayName());

    plugin->setUseMinimalView (true);
    EXPECT_TRUE (h.isCompact());
    EXPECT_EQ (h.getHeight(), 16);
}

//==============================================================================
TEST (PluginWindows, OpenAsOwnedWindowsWithTheEditorBelowTheHeader)
{
    KS_REQUIRE_DISPLAY();
    PluginWindowRig rig;
    auto* plugin = rig.addFreePlugin ("Keys");

    auto logFile = juce::File::createTempFile (".log");
    // The global logger is swapped for the opening alone and put back before the temporary one is
    // destroyed, so the global pointer does not outlive its target.
    auto logger = std::make_unique<juce::FileLogger> (logFile, "", 0);
    auto* previousLogger = debugLogger;
    debugLogger = logger.get();
    rig.manager->showPluginWindow (plugin);
    debugLogger = previousLogger;
    logger.reset();
    EXPECT_TRUE (logFile.loadFileAsString().contains ("Open UI"));
    logFile.deleteFile();

    auto* window = rig.manager->getPluginWindow (plugin);
    ASSERT_NE (window, nullptr);
    auto& editorWindow = window->getEditorWindow();
    // The windows appear on the screen only after the window system has answered, so sizes and
    // properties are read once both are showing.
    ui::pumpUntil ([&] { return window->isShowing() && editorWindow.isShowing(); });

    EXPECT_TRUE (plugin->isEditorShown());
    EXPECT_EQ (editorWindow.getWidth(), 360) << "the test plug-in's own editor size";
    EXPECT_EQ (editorWindow.getHeight(), 120);
    EXPECT_EQ (window->getWidth(), 361);
    EXPECT_EQ (window->getHeight(), 33);
    // The editor starts one pixel in from the header window's left edge and directly under its 33
    // pixels. The same offset is expected again after the drag.
    EXPECT_EQ (editorWindow.getPosition(), window->getPosition() + juce::Point<int> (1, 33));

    // The property is read as text with window ids in hexadecimal, so the owner's id is turned
    // into the same form and compared without regard to case.
    const auto ownerId = juce::String::toHexString ((juce::int64) ui::windowIdOf (rig.ownerWindow->window));

    // The header and the editor are two separate top-level windows, so both have to name the owner
    // and stay off the taskbar; otherwise one of them could fall behind the main window or get an
    // entry of its own.
    for (juce::Component* w : { (juce::Component*) window, (juce::Component*) &editorWindow })
    {
        const auto id = ui::windowIdOf (*w);
        EXPECT_TRUE (ui::readWindowProperty (id, "WM_TRANSIENT_FOR").containsIgnoreCase (ownerId));
        EXPECT_TRUE (ui::readWindowProperty (id, "_NET_WM_STATE").contains ("_NET_WM_STATE_SKIP_TASKBAR"));
        EXPECT_EQ (w->getPeer()->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar, 0);
        EXPECT_EQ (w->getPeer()->getStyleFlags() & juce::ComponentPeer::windowAppearsOnTaskbar, 0);
    }

    // Dragged by its background with the real pointer, the editor follows.
    // The description's strip takes no clicks: a press there is the window's.
    const auto start = window->getScreenPosition() + juce::Point<int> (60, 26);
    ui::runTool ({ "xdotool", "mousemove", juce::String (start.x), juce::String (start.y), "mousedown", "1" });
    ui::pumpMessages (80);

    // The pointer moves in four small steps, 80 across and 60 down in all, with messages pumped
    // after each, so that the window sees a drag and not a single jump.
    for (int step = 1; step <= 4; ++step)
    {
        ui::runTool ({ "xdotool", "mousemove", juce::String (start.x + 20 * step), juce::String (start.y + 15 * step) });
        ui::pumpMessages (60);
    }

    ui::runTool ({ "xdotool", "mouseup", "1" });
    const auto before = window->getPosition();
    // The editor window is moved after the header window and may lag behind it, so the test waits
    // for the offset to be right again.
    ui::pumpUntil ([&] { return editorWindow.getPosition() == window->getPosition() + juce::Point<int> (1, 33); });
    EXPECT_NE (before, juce::Point<int> ());
    EXPECT_EQ (editorWindow.getPosition(), window->getPosition() + juce::Point<int> (1, 33));
    EXPECT_EQ (plugin->getEditorPosition(), window->getPosition()) << "the plug-in remembers where its window stands";
    EXPECT_EQ (rig.manager->getSelectedProcessor(), plugin) << "a press on the header selects";

    // Touch'n Turn lets go of a parameter whose editor closes.
    auto* controllers = rig.data().getControllerManager();
    controllers->setTouchedParameter (plugin, 1, 0.5f);
    ASSERT_FLOAT_EQ (controllers->getTouchedParameterValue(), 0.5f);

    // Closing takes effect at once, without pumping. It deletes the window, so the window and
    // editorWindow variables must not be used after this line.
    rig.manager->closePluginWindow (plugin);
    EXPECT_EQ (rig.manager->getPluginWindow (plugin), nullptr);
    EXPECT_FALSE (plugin->isEditorShown());
    EXPECT_EQ (controllers->getTouchedParameterValue(), 0.0f);
}

TEST (PluginWindows, APluginWithoutAnEditorGetsAnEmptyWindow)
{
    KS_REQUIRE_DISPLAY();
    PluginWindowRig rig;
    auto instance = testplugins::createLv2 ("http://drobilla.net/plugins/mda/Delay");

    if (instance == nullptr)
        KS_MISSING_DEPENDENCY() << "mda-lv2 is not installed";

    auto plugin = std::make_shared<PluginContainer> (std::move (instance), rig.data());
    rig.manager->showPluginWindow (plugin.get());
    auto* window = rig.manager->getPluginWindow (plugin.get());
    ASSERT_NE (window, nullptr);
    // The window exists although it has no editor; its content falls back to 400 by 300, and the
    // header is again one pixel wider.
    EXPECT_EQ (window->getEditorWindow().getEditor(), nullptr);
    EXPECT_EQ (window->getEditorWindow().getWidth(), 400);
    EXPECT_EQ (window->getEditorWindow().getHeight(), 300);
    EXPECT_EQ (window->getWidth(), 401);
    // The container is a local declared after the rig and so dies before it. Closing here keeps
    // the manager from holding a window on a deleted plug-in.
    rig.manager->closePluginWindow (plugin.get());
}

// The framework's LV2 host hands a UI the plug-in's URI as the plug-in list
// has it, "#stereo" and all: x42's UIs, which refuse a URI cut at the '#',
// start, and their editors fill the window while the host's idle calls run.
TEST (PluginWindows, AnLv2UiIsGivenThePluginsWholeUriAndFillsTheWindow)
{
    KS_REQUIRE_DISPLAY();
    PluginWindowRig rig;

    for (const auto* uri : { "http://gareus.org/oss/lv2/fil4#stereo", "http://gareus.org/oss/lv2/tuna#one" })
    {
        auto instance = testplugins::createLv2 (uri);

        if (instance == nullptr)
            KS_MISSING_DEPENDENCY() << "x42-plugins is not installed: " << uri;

        // The plug-in is not in the graph, so the test prepares it, and does so before the
        // instance is moved into the container and the pointer becomes null.
        instance->prepareToPlay (48000.0, 512);
        auto plugin = std::make_shared<PluginContainer> (std::move (instance), rig.data());
        rig.manager->showPluginWindow (plugin.get());
        auto* window = rig.manager->getPluginWindow (plugin.get());
        ASSERT_NE (window, nullptr) << uri;
        auto* editor = window->getEditorWindow().getEditor();
        ASSERT_NE (editor, nullptr) << uri;
        ui::pumpMessages (500); // the host's idle calls, 60 a second
        EXPECT_GT (editor->getWidth(), 100) << uri;
        // The window takes the width the UI chose for itself, not the fallback of a plug-in
        // without an editor.
        EXPECT_EQ (window->getEditorWindow().getWidth(), editor->getWidth()) << uri;
        rig.manager->closePluginWindow (plugin.get());
        // Lets messages left over from the closed editor run while the container still exists; it
        // is destroyed at the end of this round.
        ui::pumpMessages (50);
    }
}

// x42's scope greets its plug-in as its UI starts, and draws what the plug-in
// hears only once the plug-in has answered with its sample rate and the
// settings it keeps: in a stereo chain fed steady levels (the test device's
// 1/8 and 1/4), its editor draws a trace of each of the chain's channels,
// green and red across the plot, when it opens and when it opens again.
TEST (PluginWindows, AScopesEditorDrawsTheTraceOfWhatItsChainCarries)
{
    KS_REQUIRE_DISPLAY();
    PluginWindowRig rig;
    const auto* uri = "http://gareus.org/oss/lv2/sisco#4chan";
    juce::OwnedArray<juce::PluginDescription> found;
    // For LV2 the format takes the plug-in's URI where other formats take a file, and finds
    // nothing when the plug-in is not installed.
    juce::LV2PluginFormat().findAllTypesForFile (found, uri);

    if (found.isEmpty())
        KS_MISSING_DEPENDENCY() << "x42-plugins is not installed: " << uri;

    auto chain = rig.makeChain ("Scope");
    std::shared_ptr<PluginContainer> plugin;
    rig.data().addPlugin (plugin, *found.getFirst(), 0, false, chain.get());
    ASSERT_NE (plugin, nullptr);
    chain->insertPlugin (plugin, -1);
    rig.playThrough (*chain);

    // The limits leave room for antialiased lines but not for greys: a green of 130 passes with
    // red and blue at 64 and fails at 65, and red needs both other channels below 40.
    const auto green = [] (juce::Colour c) { return c.getGreen() >= 120 && c.getRed() * 2 < c.getGreen() && c.getBlue() * 2 < c.getGreen(); };
    const auto red = [] (juce::Colour c) { return c.getRed() >= 100 && c.getGreen() < 40 && c.getBlue() < 40; };

    // The second round opens a new editor on a plug-in that has kept running, so the greeting
    // between UI and plug-in has to work again and not only on a fresh instance.
    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE (opening == 0 ? "opened" : "opened again");
        rig.manager->showPluginWindow (plugin.get());
        auto* window = rig.manager->getPluginWindow (plugin.get());
        ASSERT_NE (window, nullptr);
        ASSERT_NE (window->getEditorWindow().getEditor(), nullptr);
        ui::pumpMessages (500);

        // The pointer comes over the editor, as a user's reaching for it (the
        // scope draws its first picture once the pointer has been over it).
        // The plot is the left part of the editor; its scales and controls
        // (green and red too) stand to the right.
        const auto editorArea = window->getEditorWindow().getScreenBounds();
        ui::runTool ({ "xdotool", "mousemove", juce::String (editorArea.getCentreX()), juce::String (editorArea.getCentreY()) });
        // Three fifths of the width, less 10 pixels at top and bottom: an editor 500 wide gives a
        // plot of 300, and a trace counts when one row holds more than 150 pixels of its colour.
        const auto plot = editorArea.withWidth (editorArea.getWidth() * 3 / 5).reduced (0, 10);
        const auto tracesShow = [&] (const juce::Image& screen)
        {
            return ui::widestRowOf (screen, plot, green) > plot.getWidth() / 2 && ui::widestRowOf (screen, plot, red) > plot.getWidth() / 2;
        };
        const auto screen = ui::takeScreenshotShowing (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("plugin-editor-scope.png"),
                                                       tracesShow, 20000);
        ASSERT_TRUE (screen.isValid());
        // The condition that ends the wait is tested again on the picture itself, so running out
        // of time fails with the widths that were measured.
        EXPECT_TRUE (tracesShow (screen)) << "widest green row " << ui::widestRowOf (screen, plot, green) << ", red "
                                          << ui::widestRowOf (screen, plot, red) << " of " << plot.getWidth();
        rig.manager->closePluginWindow (plugin.get());
        ui::pumpMessages (100);
    }
}

// An LV2 UI that refuses to start (the project's test plug-in: its functions
// end the process if they are called) gives no editor: the plug-in gets no
// window, empty or not, its editor is not shown, the user is told, and the
// plug-in goes on playing.
TEST (PluginWindows, APluginWhoseUiRefusesToStartGetsNoWindowAndTheUserIsTold)
{
    KS_REQUIRE_DISPLAY();
    ASSERT_TRUE (testplugins::linkRefusingUiIntoUserLv2Folder());
    // Declared before the rig, so the folder is deleted only after the rig and its plug-ins are
    // gone, and also when an assertion leaves the test early.
    const juce::ScopeGuard unlink { [] { testplugins::userLv2Folder().deleteRecursively(); } };
    PluginWindowRig rig;

    juce::StringArray told;
    const auto previousNotice = ProjectDialogs::showNotice;
    ProjectDialogs::showNotice = [&] (const juce::String& title, const juce::String& message) { told.add (title + ": " + message); };
    // The replacement writes into a local list, so it has to be taken back on every way out of the
    // test; the guard runs before that list is destroyed.
    const juce::ScopeGuard restoreNotice { [&] { ProjectDialogs::showNotice = previousNotice; } };

    auto instance = testplugins::createLv2 (testplugins::refusingUiUri);
    ASSERT_NE (instance, nullptr);
    // The plug-in does claim to have an editor, so the refusal comes up only when the window is
    // opened and is not the case of a plug-in without one.
    EXPECT_TRUE (instance->hasEditor());
    instance->prepareToPlay (48000.0, 512);
    auto plugin = std::make_shared<PluginContainer> (std::move (instance), rig.data());
    plugin->setName ("Refuser", false);

    // The second attempt shows that a refusal leaves nothing behind that would block or silence
    // the next one: two attempts, two notices.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        rig.manager->showPluginWindow (plugin.get());
        EXPECT_EQ (rig.manager->getPluginWindow (plugin.get()), nullptr);
        EXPECT_FALSE (plugin->isEditorShown());
        ui::pumpMessages (300); // the host's idle calls would reach the UI now
    }

    ASSERT_EQ (told.size(), 2);
    EXPECT_TRUE (told[0].startsWith ("Plugin editor not opened: The editor of Refuser did not start")) << told[0];

    // Still a pass-through.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // A new buffer's samples are not initialised, so it is cleared before the single sample is set
    // that has to come through unchanged.
    buffer.clear();
    buffer.setSample (0, 10, 0.5f);
    plugin->getPluginInstance()->processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 10), 0.5f);
}

TEST (PluginWindows, ARealClickSelectsOnlyItsPluginAndTheHeaderShowsIt)
{
    KS_REQUIRE_DISPLAY();
    PluginWindowRig rig;
    auto* keys = rig.addFreePlugin ("Keys");
    auto* pad = rig.addFreePlugin ("Pad");
    rig.manager->showPluginWindow (keys);
    rig.manager->showPluginWindow (pad);
    auto* keysWindow = rig.manager->getPluginWindow (keys);
    auto* padWindow = rig.manager->getPluginWindow (pad);
    // The headers are 361 wide, so windows at 100 and 600 do not overlap and the click can reach
    // only the one it is meant for.
    keysWindow->setWindowPosition ({ 100, 100 });
    padWindow->setWindowPosition ({ 600, 100 });
    ui::pumpMessages (150);

    // The other plug-in is selected first, so the click has to move the selection and not merely
    // leave it as it was.
    rig.manager->setSelectedProcessor (pad);
    const auto click = keysWindow->getScreenPosition() + juce::Point<int> (60, 26);
    ui::clickAt (click.x, click.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.manager->getSelectedProcessor() == keys; }));
    EXPECT_EQ (rig.selection().getNumSelected(), 1);
    EXPECT_FALSE (pad->isSelected());
    ui::pumpMessages (100);

    const auto selected = ui::paintComponent (*keysWindow);
    const auto unselected = ui::paintComponent (*padWindow);
    // Column 0 is the outline and column 1 the background just inside it. Selection changes both:
    // an outline of its own colour and a lighter background.
    EXPECT_TRUE (ui::pixelIs (selected, 0, 10, PluginHeaderWindow::selectedOutline));
    EXPECT_TRUE (ui::pixelIs (selected, 1, 20, UiColours::panelBackground.brighter (0.19f)));
    EXPECT_TRUE (ui::pixelIs (unselected, 0, 10, UiColours::panelBackground.darker (0.05f)));
    // Pins the derived shades to fixed values, so that a change of the panel colour does not slip
    // through with both sides of the checks above moving together.
    EXPECT_EQ (UiColours::panelBackground.darker (0.05f), juce::Colour (0xff383838));
    EXPECT_EQ (UiColours::panelBackground.brighter (0.19f), juce::Colour (0xff5a5a5a));
}

TEST (PluginWindows, AnInsertedPluginOpensHalfASecondLaterOnlyTheLastOne)
{
    KS_REQUIRE_DISPLAY();
    PluginWindowRig rig;
    auto* first = rig.addFreePlugin ("First");
    auto* second = rig.addFreePlugin ("Second");

    rig.data().sendProcessorInserted (first);
    ui::pumpMessages (200);
    rig.data().sendProcessorInserted (second);
    const auto secondAt = juce::Time::getMillisecondCounter();
    // By now about 550 ms have passed since the first insertion but only 350 since the second. A
    // delay that did not start again would have opened a window already.
    ui::pumpMessages (350);
    EXPECT_FALSE (first->isEditorShown());
    EXPECT_FALSE (second->isEditorShown()) << "the interval starts again with the second";

    ASSERT_TRUE (ui::pumpUntil ([&] { return second->isEditorShown(); }));
    EXPECT_GE (juce::Time::getMillisecondCounter() - secondAt, (juce::uint32) PluginWindowManager::openDelayMs);
    EXPECT_FALSE (first->isEditorShown());

    // Switched off: nothing opens.
    rig.engine.settings.get().setValue ("OpenPluginWindowWhenAddingPlugin", false);
    rig.data().sendProcessorInserted (first);
    // Waits past the opening delay, since a shorter wait would pass with the setting ignored.
    ui::pumpMessages (700);
    EXPECT_FALSE (first->isEditorShown());
}

// Needs no display, because the right outcome is that no window is made. The manager keeps a plain
// pointer to the waiting plug-in and has to drop it when the plug-in is removed, before the delay
// runs out.
TEST (PluginWindows, APluginRemovedWhileItsWindowWaitsNeverGetsOne)
{
    PluginWindowRig rig;
    auto* plugin = rig.addFreePlugin ("Short-lived");
    rig.data().sendProcessorInserted (plugin);
    ASSERT_EQ (rig.manager->getPendingProcessor(), plugin);

    // The plug-in is deleted here, so from this line on its pointer must not be used; the checks
    // ask the manager alone.
    rig.data().removePlugin (plugin, false);

    EXPECT_EQ (rig.manager->getPendingProcessor(), nullptr);
    ui::pumpMessages (700);
    EXPECT_EQ (rig.manager->getActiveViewSet()->getNumItems(), 0) << "nothing was opened for a deleted plug-in";
}

TEST (PluginWindows, ShowHideParameterAndTheDataModuleOpenAndCloseTheWindow)
{
    KS_REQUIRE_DISPLAY();
    PluginWindowRig rig;
    auto* plugin = rig.addFreePlugin ("Keys");

    // Without transform options the value itself decides: 1 opens the window and 0 closes it.
    plugin->setParameterValue (PluginContainer::showEditorParameter, 1.0f, nullptr, nullptr);
    EXPECT_TRUE (rig.manager->isPluginWindowOpen (plugin));
    plugin->setParameterValue (PluginContainer::showEditorParameter, 0.0f, nullptr, nullptr);
    EXPECT_FALSE (rig.manager->isPluginWindowOpen (plugin));

    // A toggling control flips the window's state at each press.
    ControllerTransformOptions toggle;
    toggle.setToggle (true);
    plugin->setParameterValue (PluginContainer::showEditorParameter, 1.0f, &toggle, nullptr);
    EXPECT_TRUE (rig.manager->isPluginWindowOpen (plugin));
    // The same value of 1 is sent again; with toggling on it counts as another press, so the open
    // window closes.
    plugin->setParameterValue (PluginContainer::showEditorParameter, 1.0f, &toggle, nullptr);
    EXPECT_FALSE (rig.manager->isPluginWindowOpen (plugin));

    rig.data().showPluginWindow (plugin, false);
    EXPECT_TRUE (rig.manager->isPluginWindowOpen (plugin));
    rig.data().showPluginWindow (plugin, true);
    EXPECT_FALSE (rig.manager->isPluginWindowOpen (plugin));
}

TEST (PluginWindows, AReplacedPluginKeepsItsPlacesAndItsOpenWindow)
{
    KS_REQUIRE_DISPLAY();
    PluginWindowRig rig;
    // With the confirmation switched off the replacement goes ahead without a question that nobody
    // would answer.
    rig.engine.settings.get().setValue ("PluginReplacementConfirm", false);
    auto& manager = *rig.manager;
    auto* old = rig.addFreePlugin ("Keys");
    manager.showPluginWindow (old);
    manager.getPluginWindow (old)->setWindowPosition ({ 240, 180 });
    manager.addViewSet (false);
    // The second set is filled but not recalled, so the test covers an inactive set as well as the
    // active one.
    manager.getViewSet (1)->addItem (old);
    // Read before the replacement, after which the old pointer serves only for comparing
    // addresses. The new plug-in takes over this id, and that is how it is found.
    const auto id = old->getProcessorId();

    rig.data().replacePlugin (old, std::make_unique<juce::PluginDescription> (testplugins::describe (testplugins::Kind::latency)));

    auto* replacement = rig.data().getPluginManager()->getPluginById (id);
    ASSERT_NE (replacement, nullptr);
    ASSERT_NE (replacement, old);

    // One item per set means the new plug-in took the old one's place and was not added beside it.
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_EQ (manager.getViewSet (i)->getNumItems(), 1) << "set " << i;
        EXPECT_EQ (manager.getViewSet (i)->getItem (0)->getProcessor(), replacement) << "set " << i;
    }

    ASSERT_TRUE (manager.isPluginWindowOpen (replacement)) << "the open window opens again";
    EXPECT_EQ (manager.getPluginWindow (replacement)->getPosition(), juce::Point<int> (240, 180));
}

TEST (PluginWindows, AChainBoxOpensAndClosesItsPluginsWindow)
{
    KS_REQUIRE_DISPLAY();
    PluginWindowRig rig;
    auto chain = rig.makeChain ("Bass");
    auto* plugin = rig.addPlugin (*chain, testplugins::Kind::gain, "Comp");
    ChainPlugBox box (rig.selection());
    // The box finds the window manager through the data module the rig installed it in; its view
    // button is enabled for that reason.
    box.setPlugin (plugin);
    ui::TestWindow shown (box, nullptr, { 700, 600 });
    auto* view = childNamed<IconButton> (box, "viewPluginButton");
    ASSERT_TRUE (view->isEnabled()) << "the window manager is there";

    const auto button = ui::screenCentreOf (*view);
    ui::clickAt (button.x, button.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.manager->isPluginWindowOpen (plugin); }));
    EXPECT_TRUE (view->getToggleState());

    // A double click on the box itself, between its meters, closes it again.
    const auto between = box.getScreenPosition() + juce::Point<int> (box.getWidth() / 2, 80);
    // Two clicks of button 1, halfway across the box and 80 down, where no meter or button takes
    // them.
    ui::clickAt (between.x, between.y, 1, 2);
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! rig.manager->isPluginWindowOpen (plugin); }));
    // The window was closed by the box and not by its button, so the button has to follow the
    // window's state.
    EXPECT_FALSE (view->getToggleState());
}
