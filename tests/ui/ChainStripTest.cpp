/*
 * Checks a chain row's plug-in strip for the places of its boxes and insert buttons, its answers
 * to clicks and drops, and its drawn look. The tests build a StripRig, make chains and hand one to
 * show(), which gives the same chain to header and strip. They then act through buttons, drops,
 * the pointer or the data module, and compare the chain's own order with what the boxes show. A
 * click from triggerClick() arrives through the message queue, so messages must be pumped before
 * its result is read, while a direct itemDropped() is checked at once. The tests with a real
 * window also play the chain through the rig's device.
 */
#include "ChainStripRig.h"
#include "ui/routing/chains/ChainAreaComp.h"
#include "ui/routing/chains/ChainInputBox.h"
#include "ui/routing/chains/ChainPlugBox.h"
#include "ui/toolkit/looks/HalvornLookAndFeel.h"

namespace
{
// Both colours are looked for at the same pixel of a box, (171, 14), above the button row that
// starts at y 29. Background there means no warning, orange means the warning is drawn.
const juce::Colour boxBackground { 0xff363636 };
const juce::Colour warningOrange { 0xfffca525 };

// A chain row as the chains view builds it: the header, then the strip of
// plug-in boxes, in the program's look.
struct StripRig : ChainStripRig
{
    StripRig()
    {
        row.setLookAndFeel (&look);
        row.addAndMakeVisible (header);
        row.addAndMakeVisible (strip);
        header.setTopLeftPosition (0, 0);
        // Starts at the width of an empty strip, 21 px; the strip widens itself as boxes come.
        strip.setBounds (header.getRight() + 4, 0, 21, ChainPlugBox::boxHeight);
        row.setSize (900, header.getHeight());
    }

    ~StripRig() override
    {
        // Header and strip let go of the chain while the rig is still whole, before any member is
        // destroyed.
        show (nullptr);
        row.setLookAndFeel (nullptr);
    }

    void show (std::shared_ptr<ProcessorChain> chain)
    {
        header.setProcessor (chain);
        strip.setProcessor (chain);
    }

    // Reads the order from the boxes, while namesInChain() reads it from the chain, so a strip
    // that missed a change shows up as a difference. A box without a plug-in gives "-" and so
    // keeps its place in the text.
    juce::String namesInStrip() const
    {
        juce::StringArray names;

        for (int i = 0; i < strip.getNumBoxes(); ++i)
            names.add (strip.getBox (i)->getPlugin() != nullptr ? strip.getBox (i)->getPlugin()->getName() : "-");

        return names.joinIntoString (" ");
    }

    static juce::String namesInChain (const ProcessorChain& chain)
    {
        juce::StringArray names;

        for (int i = 0; i < chain.getNumPlugins(); ++i)
            names.add (chain.getPlugin (i)->getName());

        return names.joinIntoString (" ");
    }

    // Declared before the components so that it is destroyed after them; they must not outlive the
    // look they draw with.
    HalvornLookAndFeel look;
    juce::Component row;
    ChainInputBox header { chains(), selection() };
    ChainAreaComp strip { data() };
};

} // namespace

TEST (ChainAreaComp, InsertButtonsStandBeforeBetweenAndAfterTheBoxes)
{
    StripRig rig;
    auto chain = rig.makeChain ("Vox");
    rig.show (chain);

    // No plug-ins: one button, vertically centred, the strip 21 px wide.
    EXPECT_EQ (rig.strip.getNumBoxes(), 0);
    EXPECT_EQ (rig.strip.getWidth(), 21);
    ASSERT_NE (rig.strip.getInsertButton (0), nullptr);
    EXPECT_EQ (rig.strip.getInsertButton (0)->getBounds(), juce::Rectangle<int> (2, (100 - 17) / 2, 17, 17));
    EXPECT_EQ (rig.strip.getInsertButton (0)->getName(), "add0");
    EXPECT_FALSE (rig.strip.getInsertButton (0)->isOpaque());

    // The chooser answers with the gain plug-in; "add0" inserts at 0.
    auto gain = testplugins::describe (testplugins::Kind::gain);
    // Counts the chooser's calls. B and C are added through the rig without it, so the first and
    // the last button together must bring the count to exactly 2.
    int chosen = 0;
    rig.data().pluginChooser = [&] (juce::Rectangle<int>) -> std::unique_ptr<juce::PluginDescription>
    {
        ++chosen;
        return std::make_unique<juce::PluginDescription> (gain);
    };

    rig.strip.getInsertButton (0)->triggerClick();
    // triggerClick() only posts the click, so the plug-in appears once messages have run.
    ASSERT_TRUE (ui::pumpUntil ([&] { return chain->getNumPlugins() == 1; }));
    chain->getPlugin (0)->setName ("A", true);

    for (auto* name : { "B", "C" })
        rig.addPlugin (*chain, testplugins::Kind::gain, name);

    ASSERT_EQ (rig.strip.getNumBoxes(), 3);
    EXPECT_EQ (rig.strip.getWidth(), 648);
    EXPECT_EQ (rig.namesInStrip(), "A B C");

    // Each box takes 209 px: 188 for itself and 21 for the gap with the next button. Box i starts
    // at 21 + 209 * i and button i at 2 + 209 * i, so box 2 is at 439, button 3 at 629, and the
    // strip ends at 21 + 209 * 3 = 648.
    const int boxX[] = { 21, 230, 439 };
    const int buttonX[] = { 2, 211, 420, 629 };

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (rig.strip.getBox (i)->getBounds(), juce::Rectangle<int> (boxX[i], 0, 188, 100)) << i;

    // There is one button more than there are boxes, as the last one stands after the last box.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (rig.strip.getInsertButton (i)->getPosition(), juce::Point<int> (buttonX[i], 41)) << i;
        EXPECT_EQ (rig.strip.getInsertButton (i)->getName(), "add" + juce::String (i));
    }

    // The last button appends.
    rig.strip.getInsertButton (3)->triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return chain->getNumPlugins() == 4; }));
    EXPECT_EQ (chosen, 2);
    // Cuts the text after the last "C", because the fourth plug-in still has a name the test did
    // not choose.
    EXPECT_EQ (rig.namesInChain (*chain).upToLastOccurrenceOf ("C", true, false), "A B C");
    chain->getPlugin (3)->setName ("D", true);
    EXPECT_EQ (rig.namesInStrip(), "A B C D");

    // Removing B: the first box and button objects go, the others move up
    // and show the plug-ins left; the buttons keep their names.
    ChainPlugBox* laterBoxes[] = { rig.strip.getBox (1), rig.strip.getBox (2), rig.strip.getBox (3) };
    // The three pointers were taken before the removal, since box 0 is the object that goes. The
    // object that showed B therefore ends up first and shows A.
    rig.data().removePlugin (chain->getPlugin (1), false);
    ui::pumpMessages (50);

    ASSERT_EQ (rig.strip.getNumBoxes(), 3);
    EXPECT_EQ (rig.namesInStrip(), "A C D");

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (rig.strip.getBox (i), laterBoxes[i]) << i;

    // After a removal the number in a name is no longer the button's place: the leftmost button is
    // now "add1".
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (rig.strip.getInsertButton (i)->getName(), "add" + juce::String (i + 1)) << i;

    EXPECT_EQ (rig.strip.getWidth(), 21 + 209 * 3);
    // The chooser holds references to chosen and gain, which are destroyed before the rig, so it
    // must not stay installed past this test.
    rig.data().pluginChooser = nullptr;
}

TEST (ChainPlugBox, ButtonsMetersAndBusWarning)
{
    StripRig rig;
    auto stereo = rig.makeChain ("Stereo");
    rig.addPlugin (*stereo, testplugins::Kind::gain, "Gain");
    rig.show (stereo);
    auto& box = *rig.strip.getBox (0);

    // The buttons are 24 px wide but 23 px apart, so neighbours share one pixel column. The last
    // one ends at 163 + 24 = 187, just inside the 188 px box.
    const std::pair<const char*, int> buttons[] = {
        { "powerButton", 2 },   { "bypassButton", 25 }, { "audioMuteButton", 48 }, { "midiMuteButton", 71 },
        { "isolateButton", 94 }, { "viewPluginButton", 117 }, { "listenButton", 140 }, { "optionsButton", 163 },
    };

    for (const auto& [name, x] : buttons)
        EXPECT_EQ (childNamed<IconButton> (box, name)->getBounds(), juce::Rectangle<int> (x, 29, 24, 24)) << name;

    // The editor window needs the plug-in window manager: not there yet.
    EXPECT_FALSE (childNamed<IconButton> (box, "viewPluginButton")->isEnabled());

    // Meters: 24 px below four channels, half the box from four on.
    auto sidechained = rig.makeChain ("Side");
    // Two stereo inputs and one stereo output. The chain gets this layout before its plug-in is
    // added, which then has 4 inputs and 2 outputs.
    juce::AudioProcessor::BusesLayout withSide;
    withSide.inputBuses.add (juce::AudioChannelSet::stereo());
    withSide.inputBuses.add (juce::AudioChannelSet::stereo());
    withSide.outputBuses.add (juce::AudioChannelSet::stereo());
    sidechained->changeBusesLayout (withSide);
    rig.addPlugin (*sidechained, testplugins::Kind::sidechain, "Side");

    auto wide = rig.makeChain ("Wide", 8, 8);
    rig.addPlugin (*wide, testplugins::Kind::gain, "Wide");

    struct Case
    {
        std::shared_ptr<ProcessorChain> chain;
        int inputs, outputs;
        juce::Rectangle<int> inputMeter, outputMeter;
    };

    // Both meters keep 2 px from the box's sides. The wide one is 188 / 2 - 4 = 90 px, so on the
    // right it starts at 188 - 2 - 90 = 96, the narrow one at 188 - 2 - 24 = 162. Each side goes
    // by its own channel count, as the side-chain case with 4 in and 2 out shows.
    const Case cases[] = {
        { stereo, 2, 2, { 2, 54, 24, 44 }, { 162, 54, 24, 44 } },
        { sidechained, 4, 2, { 2, 54, 90, 44 }, { 162, 54, 24, 44 } },
        { wide, 8, 8, { 2, 54, 90, 44 }, { 96, 54, 90, 44 } },
    };

    for (const auto& c : cases)
    {
        rig.show (c.chain);
        // Fetched again for every chain, as the strip decides which box object shows it.
        auto& shown = *rig.strip.getBox (0);
        auto* plugin = shown.getPlugin();
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (plugin->getTotalNumInputChannels(), c.inputs) << c.chain->getName();
        EXPECT_EQ (plugin->getTotalNumOutputChannels(), c.outputs) << c.chain->getName();

        auto* inputMeter = ui::findChild<LevelMeter> (shown);
        // The output meter is found as the box's last child, so this depends on the order in which
        // the box adds its children.
        auto* outputMeter = dynamic_cast<LevelMeter*> (shown.getChildren().getLast());
        ASSERT_NE (outputMeter, nullptr);
        EXPECT_EQ (inputMeter->getBounds(), c.inputMeter) << c.chain->getName();
        EXPECT_EQ (outputMeter->getBounds(), c.outputMeter) << c.chain->getName();
        EXPECT_TRUE (ui::pixelIs (ui::paintComponent (shown), 171, 14, boxBackground)) << "no warning";
    }

    // A side-chain bus the gain plug-in cannot take: the warning shows.
    rig.show (stereo);
    // Here the plug-in is already in the chain when the layout changes, and it refuses. The
    // refusal is asserted first, so that an orange pixel can be put down to it.
    stereo->changeBusesLayout (withSide);
    ASSERT_TRUE (stereo->getPlugin (0)->isLayoutRefused());
    rig.strip.getBox (0)->repaint();
    EXPECT_TRUE (ui::pixelIs (ui::paintComponent (*rig.strip.getBox (0)), 171, 14, warningOrange));
}

// The same button is clicked in both modes. The second click, which does switch listening on,
// shows that the first one had no effect because of the mode and not because clicks fail to
// arrive.
TEST (ChainPlugBox, ListenDoesNothingInSoloInPlaceMode)
{
    StripRig rig;
    auto chain = rig.makeChain ("Vox");
    auto* plugin = rig.addPlugin (*chain, testplugins::Kind::gain, "Gain");
    rig.show (chain);
    auto* listen = childNamed<IconButton> (*rig.strip.getBox (0), "listenButton");

    // An edited name renames the plug-in.
    childNamed<juce::Label> (*rig.strip.getBox (0), "plugNameLabel")->setText ("Lead Gain", juce::sendNotificationSync);
    // The label was set with a synchronous notification, so the new name can be read without
    // pumping messages.
    EXPECT_EQ (plugin->getName(), "Lead Gain");

    rig.data().getProject()->setUseSIPmode (true);
    listen->triggerClick();
    // A fixed wait, because there is no change to wait for when nothing should happen.
    ui::pumpMessages (20);
    EXPECT_FALSE (plugin->isListening());
    EXPECT_FALSE (listen->getToggleState());

    rig.data().getProject()->setUseSIPmode (false);
    listen->triggerClick();
    ui::pumpMessages (20);
    EXPECT_TRUE (plugin->isListening());
    EXPECT_TRUE (listen->getToggleState());
}

TEST (ChainPlugBox, DropsOnlyRearrangeTheirOwnChain)
{
    StripRig rig;
    auto vox = rig.makeChain ("Vox");
    auto choir = rig.makeChain ("Choir");

    for (auto* name : { "A", "B", "C" })
        rig.addPlugin (*vox, testplugins::Kind::gain, name);

    rig.addPlugin (*choir, testplugins::Kind::gain, "X");
    rig.show (vox);
    // Declared after the rig, and so destroyed before the data it refers to.
    ChainAreaComp other (rig.data());
    other.setProcessor (choir);

    auto& first = *rig.strip.getBox (0);
    auto& last = *rig.strip.getBox (2);
    // The text and the source component both count: the same source under another text is turned
    // down below.
    const juce::DragAndDropTarget::SourceDetails fromFirst ("chainPlugin", &first, {});
    EXPECT_TRUE (last.isInterestedInDragSource (fromFirst));
    EXPECT_FALSE (first.isInterestedInDragSource (fromFirst)) << "not onto itself";
    EXPECT_FALSE (last.isInterestedInDragSource ({ "somethingElse", &first, {} }));

    // From the other chain's strip: nothing moves.
    other.getBox (0)->itemDropped ({ "chainPlugin", &first, {} });
    last.itemDropped ({ "chainPlugin", other.getBox (0), {} });
    EXPECT_EQ (rig.namesInChain (*vox), "A B C");
    EXPECT_EQ (rig.namesInChain (*choir), "X");

    // Box 0 dropped on box 2 moves A there.
    last.itemDropped (fromFirst);
    // A takes the index of the box it was dropped on, 2, and B and C each move down by one.
    EXPECT_EQ (rig.namesInChain (*vox), "B C A");
    EXPECT_EQ (rig.namesInStrip(), "B C A");
    other.setProcessor (nullptr);
}

// The pointer drags box 0: 20 px start nothing, 21 px a drag; dropped on box
// 2 it reorders, with Ctrl held it inserts a copy. The chain keeps sounding
// on the device throughout.
TEST (ChainPlugBox, DraggingWithThePointerMovesOrCopies)
{
    KS_REQUIRE_DISPLAY();
    StripRig rig;
    auto chain = rig.makeChain ("Vox");

    for (auto* name : { "A", "B", "C" })
        rig.addPlugin (*chain, testplugins::Kind::gain, name);

    rig.show (chain);
    rig.playThrough (*chain);
    // Declared after the rig so that the window closes while the row and the look still exist.
    ui::TestWindow shown (rig.row, &rig.look);

    // A point in the middle of the 188 px width and below the buttons, which end at y 53. It also
    // lies between the two meters, so the press lands on the box itself.
    auto pointOn = [&] (int box) { return rig.strip.getBox (box)->getScreenPosition() + juce::Point<int> (94, 75); };
    const auto span = pointOn (2) - pointOn (0);
    // Taken once the chain plays and the window is open, so silent blocks from starting up do not
    // count.
    const auto silentBefore = rig.engine.device->getNumSilentBlocks();

    // Both start as the opposite of what is expected, so the test fails if the callback never
    // runs.
    bool draggingAt20 = true, draggingAt21 = false;
    // The offsets are measured from the press point and are not added up; the last one, span, ends
    // on box 2.
    pressAndMove (pointOn (0), { { 20, 0 }, { 21, 0 }, span / 2, span }, [&] (int step)
    {
        if (step == 0)
            draggingAt20 = rig.strip.getBox (0)->isDragAndDropActive();
        else if (step == 1)
            draggingAt21 = rig.strip.getBox (0)->isDragAndDropActive();
    });

    EXPECT_FALSE (draggingAt20);
    EXPECT_TRUE (draggingAt21);
    EXPECT_EQ (rig.engine.device->getNumSilentBlocks(), silentBefore) << "the chain went silent during the drag";
    release (false);
    EXPECT_EQ (rig.namesInChain (*chain), "B C A");
    EXPECT_EQ (rig.namesInStrip(), "B C A");

    // A 20 px move and release is a click: it selects, and moves nothing.
    pressAndMove (pointOn (0), { { 20, 0 } });
    release (false);
    EXPECT_EQ (rig.namesInChain (*chain), "B C A");
    // The chain is now B C A, so the box that was clicked is B's.
    EXPECT_TRUE (chain->getPlugin (0)->isSelected());

    // With Ctrl: a copy of B before A, B stays first.
    pressAndMove (pointOn (0), { { 21, 0 }, span / 2, span });
    release (true);
    // B C A becomes B C, the copy, A. Nothing is taken out, so the copy at index 2 pushes A to 3,
    // and it must have a processor id of its own.
    ASSERT_EQ (chain->getNumPlugins(), 4);
    EXPECT_EQ (chain->getPlugin (0)->getName(), "B");
    EXPECT_EQ (chain->getPlugin (3)->getName(), "A");
    EXPECT_NE (chain->getPlugin (2)->getProcessorId(), chain->getPlugin (0)->getProcessorId());
    EXPECT_EQ (rig.strip.getNumBoxes(), 4);

    // Lets more blocks play, so that the output judged next comes from the chain with the copy in
    // it.
    ASSERT_TRUE (rig.waitForBlocks (4));
    EXPECT_FALSE (rig.engine.device->lastOutputWasSilent());
}

// The picture a reader looks at: the header and a strip of three plug-ins,
// the second selected and the third bypassed.
TEST (ChainPlugBox, ChainStripScreenshot)
{
    KS_REQUIRE_DISPLAY();
    StripRig rig;
    auto chain = rig.makeChain ("Lead Vocal");
    chain->setColour (0xff2f8fd8);

    for (auto* name : { "Gain", "Lookahead", "Gain 2" })
        rig.addPlugin (*chain, juce::String (name) == "Lookahead" ? testplugins::Kind::latency : testplugins::Kind::gain,
                       name);

    rig.show (chain);
    rig.playThrough (*chain);
    rig.data().selectProcessor (chain->getPlugin (1));
    chain->getPlugin (2)->setBypassed (true);
    // Shrinks the row to its contents before the window opens, leaving no empty space in the
    // picture.
    rig.row.setSize (rig.strip.getRight() + 4, rig.header.getHeight());
    ui::TestWindow shown (rig.row, &rig.look);
    // Runs a meter update by hand instead of waiting for the timer.
    rig.meterUpdater.timerCallback();
    ui::pumpMessages (300);

    const auto file = juce::File::createTempFile (".png");
    ASSERT_TRUE (ui::takeScreenshot (file));
    const auto screen = juce::ImageFileFormat::loadFrom (file);
    file.deleteFile();
    // The row's top left corner becomes the picture's origin, and areaOf subtracts the same corner
    // to find a component in it. One screen unit is taken as one picture pixel.
    const auto picture = screen.getClippedImage (rig.row.getScreenBounds());
    EXPECT_TRUE (ui::saveImage (picture, "chain-strip.png").existsAsFile());

    // Every text reads against what it is drawn on.
    auto areaOf = [&] (juce::Component& c) { return c.getScreenBounds() - rig.row.getScreenPosition(); };
    auto& selectedBox = *rig.strip.getBox (1);
    // Each label is paired with the colour expected behind it. The delay label lies on a darker
    // patch: black at alpha 0x2d over 0x36 brings each channel from 54 down to 44. The selected
    // box has a lighter background than the others.
    const std::pair<juce::Component*, juce::Colour> texts[] = {
        { childNamed<juce::Label> (rig.header, "chainNameLabel"), boxBackground },
        { childNamed<juce::Label> (rig.header, "labelDelay"), boxBackground.overlaidWith (juce::Colour (0x2d000000)) },
        { childNamed<juce::Label> (*rig.strip.getBox (0), "plugNameLabel"), boxBackground },
        { childNamed<juce::Label> (*rig.strip.getBox (0), "typeLabel"), boxBackground },
        { childNamed<juce::Label> (selectedBox, "plugNameLabel"), juce::Colour (0xff565656) },
        { childNamed<juce::Label> (selectedBox, "typeLabel"), juce::Colour (0xff565656) },
    };

    for (const auto& [label, background] : texts)
    {
        ASSERT_NE (label, nullptr);
        EXPECT_GE (ui::strongestContrast (picture, areaOf (*label), background), 4.5) << label->getName();
    }

    // The box's outermost left column, where the selection colour is expected; the input meter
    // starts only 2 px further in.
    EXPECT_TRUE (ui::pixelIs (picture, areaOf (selectedBox).getX(), areaOf (selectedBox).getY() + 60,
                              juce::Colour (0xff29aae1)));
    EXPECT_TRUE (childNamed<IconButton> (*rig.strip.getBox (2), "bypassButton")->getToggleState());
}
