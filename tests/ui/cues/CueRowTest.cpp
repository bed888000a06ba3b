/*
 * Checks the cue list's tool strip and how its rows are laid out, painted and clicked. A rig
 * builds a small cue list and a tree over it; rows made from the tree's items are sized and
 * painted off screen, then judged by single pixels, colour counts inside an area and text
 * contrast. What a row paints comes from its cue and its tree item, so a test sets those up first
 * and paints afterwards. States that arrive through the cue engine's timer or audio are waited for
 * with pumpUntil before anything is painted. Only the last test puts the tree in a real window and
 * works it with clicks and keys.
 */
#include "CueListRig.h"
#include "cues/CueTrigger.h"
#include "cues/audio/AudioCue.h"
#include "ui/cues/CueListToolbar.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/CueTimeEditors.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

using RowContent = CueListUiItem::CueListUiItemContent;

namespace
{
// A fade frozen halfway: the row's drawing of a running fade, looked at
// still.
struct HalfDoneFade : public Cue
{
    bool showsProgress() const override { return true; }
    // With the progress of 0.5 below, 2000 ms leave 1000 ms, which the middle time box writes as
    // "00:01:00".
    juce::int64 getDurationMs() const override { return 2000; }
    float getProgress() const override { return 0.5f; }
    // Reports running without being fired, so the row takes its running look with no timer moving
    // the picture between two paints.
    bool isRunning() const override { return true; }
};

// A list with the cue "Intro" holding the actions "Lights", "Fog", "Haze" and
// a half-done fade, shown in a cue tree.
struct RowRig : CueListRig
{
    // The list is filled first and handed to the tree last, so rowFor can find an item for each of
    // these cues without pumping messages.
    RowRig()
    {
        intro = addGroup (*list, "Intro");
        lights = addAction (*intro, "Lights");
        fog = addAction (*intro, "Fog");
        haze = addAction (*intro, "Haze");
        // The rig keeps this pointer only to reach the fade later and never deletes it. The child
        // count as index puts it behind the three actions, at index 3.
        fade = new HalfDoneFade();
        fade->setName ("Fade");
        intro->insertCue (fade, intro->getNumChildren(), false);
        tree.setBounds (0, 0, 640, 400);
        tree.setCueList (list);
    }

    // This body runs before the tree member and the base rig are destroyed, so the tree lets go of
    // the list while the list still exists.
    ~RowRig() { tree.setCueList (nullptr); }

    // A row component for the cue, as the tree makes it, at the given size.
    std::unique_ptr<RowContent> rowFor (const Cue* cue, int width, int height)
    {
        // The item found is passed on unchecked, so the cue must already have its item in the
        // tree. The row gets no parent: setting its bounds is enough to lay it out, and it can be
        // painted without a window.
        auto content = std::make_unique<RowContent> (tree.findItemForCue (cue));
        content->setBounds (0, 0, width, height);
        return content;
    }

    CueListUi tree;
    CueGroup* intro;
    Cue *lights, *fog, *haze, *fade;
};


// Exact comparison, where one differing pixel is enough for false. Only a's size is walked, so
// both pictures must have the same size; the icons compared here are each painted at 24 x 24.
bool samePicture (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// Counts the pixels near a colour, row by row. The area's bottom is exclusive: y 3 with height 3
// looks at rows 3, 4 and 5. The tolerance goes on to countInRow, so a caller widens it for a loose
// match and keeps it small to tell two similar inks apart.
int countInArea (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 2)
{
    int n = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        n += ui::countInRow (image, y, area.getX(), area.getRight(), colour, tolerance);

    return n;
}
} // namespace

TEST (CueListToolbar, HoldsNineteenSquareToolsInTheirOrderWithTheirTexts)
{
    CuelistToolbar toolbar;
    // Nineteen tools of 30 pixels need 570, so a width of 600 holds the whole strip.
    toolbar.setBounds (0, 0, 600, 30);

    // The rows stand in the order of the strip, not of the ids. One id per row serves as both the
    // tool's item id and the type id of the cue it makes. Tooltips are compared to the last
    // character, including the space that ends the first one.
    const struct
    {
        int id;
        const char* label;
        const char* tooltip;
    } expected[] = {
        { 16, "Cue Group", "Drag to create a Cue Group\nThis cue can contain other cues " },
        { 18, "Global Snapshot", "Drag to create a Global Snapshot Cue\nThis cue lets you recall a Global Snapshot" },
        { 17, "Plugin Snapshot", "Drag to create a Plugin Snapshot Cue\nThis cue lets you recall a snapshot on a specific plugin" },
        { 25, "Midi Mute", "Drag to create a Midi Mute Cue\nThis cue lets you set the Midi Mute state of all plugins" },
        { 24, "Midi Patch", "Drag to create a Midi Patch Cue\nThis cue lets you set the Midi Patch and Midi Modifiers of a specific plugin or chain" },
        { 23, "Midi Send", "Drag to create a Midi Send Cue\nThis cue lets you output midi data" },
        { 34, "Send OSC", "Drag to create a OSC Send Cue\nThis cue lets you output OSC data" },
        { 19, "Route Action", "Drag to create a Route Cue\nThis cue lets you set the Audio Patch of a specific plugin or chain" },
        { 20, "Gain Cue", "Drag to create a Gain Cue\nThis cue lets you set the input and output gain and mute-state of a plugin or chain (optionally with a fade)" },
        { 21, "Plugin State Change", "Drag to create a Plugin State Cue\nThis cue lets you set the Bypass, On/Off-state and Mute-states of a specific plugin" },
        { 22, "Tempo Change", "Drag to create a Tempo Cue\nThis cue lets you change the current project tempo" },
        { 30, "Controller Map Cue", "Drag to create a Controller Map Cue\nThis cue lets you change the current Controller Map" },
        { 29, "ViewSet Cue", "Drag to create a ViewSet Cue\nThis cue lets you change the current ViewSet" },
        { 28, "Workspace Cue", "Drag to create a Workspace Cue\nThis cue lets you change the current Workspace" },
        { 31, "Audio Playback Cue", "Drag to create an Audio Cue\nThis cue lets you play back an audio file" },
        { 32, "Stop Audio Cue", "Drag to create an Stop Audio Cue\nThis cue lets you stop audio play back cues" },
        { 33, "Fade Audio Cue", "Drag to create an Audio Fade Cue\nThis cue lets you set the volume of Audio Playback Cues" },
        { 27, "Comment", "Drag to create a Comment Cue\nThis is just an empty cue that displays text" },
        { 26, "Cue List Cue", "Drag to create a Cue List Cue\nThis cue lets you control this or other Cue Lists" },
    };

    // Stops the test on a wrong count, because the loop below uses the same index for the strip
    // and for the table.
    ASSERT_EQ (toolbar.getNumItems(), 19);
    // Starts below 0 so that a first tool at x 0 passes the strict comparison; after that each
    // tool must lie to the right of the one before it.
    int x = -1;

    for (int i = 0; i < 19; ++i)
    {
        auto* tool = dynamic_cast<CueListToolItem*> (toolbar.getItemComponent (i));
        ASSERT_NE (tool, nullptr) << i;
        EXPECT_EQ (tool->getItemId(), expected[i].id);
        EXPECT_EQ (tool->getCueTypeId(), expected[i].id);
        EXPECT_EQ (tool->getButtonText(), expected[i].label);
        EXPECT_EQ (tool->getTooltip(), expected[i].tooltip);
        EXPECT_EQ (tool->getWidth(), 30) << expected[i].label;
        EXPECT_EQ (tool->getHeight(), 30) << expected[i].label;
        EXPECT_GT (tool->getX(), x);
        x = tool->getX();

        // Each tool makes a fresh cue of its type.
        std::unique_ptr<Cue> first (tool->createNewCue()), second (tool->createNewCue());
        ASSERT_NE (first, nullptr);
        EXPECT_EQ (first->getTypeId(), expected[i].id);
        // Both cues are held until the end of the loop body, so an address freed and used again
        // cannot blur this comparison.
        EXPECT_NE (first.get(), second.get());
    }

    // Every type has a drawing of its own; other ids share the generic one.
    juce::Array<juce::Image> pictures;

    // The order matters to the checks below: the two ids without a type, 0 and 99, stand last and
    // land at indices 18 and 19 of the 20 pictures. An id added in front of them moves both
    // indices.
    for (int id : { 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 34, 0, 99 })
    {
        auto icon = getCueTypeIcon (id);
        ASSERT_NE (icon, nullptr) << id;
        pictures.add (ui::paintInto (24, 24, [&] (juce::Graphics& g) { icon->drawWithin (g, { 0, 0, 24, 24 }, juce::RectanglePlacement::centred, 1.0f); }));
    }

    // Stopping at size() - 1 leaves out index 19, the picture of 99, which is meant to equal index
    // 18. The generic drawing still takes part once, as index 18, so each typed drawing must
    // differ from it as well.
    for (int a = 0; a < pictures.size() - 1; ++a)
        for (int b = a + 1; b < pictures.size() - 1; ++b)
            EXPECT_FALSE (samePicture (pictures[a], pictures[b])) << a << " " << b;

    EXPECT_TRUE (samePicture (pictures[18], pictures[19])); // 0 and 99

    ui::saveImage (ui::paintComponent (toolbar), "cue-toolbar.png");
}

TEST (CueRow, LaysOutNumberNameTimeBoxesAndButtons)
{
    RowRig rig;
    KS_REQUIRE_CUE_RIG (rig);

    // A cue row: its number and name, no time boxes and no buttons.
    auto group = rig.rowFor (rig.intro, 600, 35);
    // The height follows the row's: 35 less 2 pixels above and below gives 31.
    EXPECT_EQ (group->getNumberArea(), juce::Rectangle<int> (24, 2, 60, 31));
    EXPECT_EQ (group->getNumberArea().getRight() + 3, 87);
    EXPECT_EQ (group->getNumChildComponents(), 0);

    // At 600 wide the parts join without gaps: the name ends at 52 + 210 = 262, a 21 pixel button
    // reaches 283, the pre-wait box 374, the fade button's place 395, the fade box 486 and the
    // post-wait button 507. The post-wait box ends at 598, 2 pixels short of the row's edge.
    auto action = rig.rowFor (rig.lights, 600, 30);
    EXPECT_EQ (action->getNameArea(), juce::Rectangle<int> (52, 2, 210, 26));
    EXPECT_EQ (action->getPreWaitArea(), juce::Rectangle<int> (283, 2, 91, 26));
    EXPECT_EQ (action->getFadeArea(), juce::Rectangle<int> (395, 2, 91, 26));
    EXPECT_EQ (action->getPostWaitArea().getRight(), 598);
    EXPECT_EQ (action->isOpaque(), false);
    // Both start as the opposite of what is expected, so a call that left them untouched would
    // fail the checks.
    bool takesClicks = true, childrenTakeClicks = false;
    action->getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks); // clicks and drags reach the tree
    EXPECT_TRUE (childrenTakeClicks);

    auto* preWait = childNamed (*action, "preWaitButton");
    auto* postWait = childNamed (*action, "postWaitButton");
    ASSERT_NE (preWait, nullptr);
    ASSERT_NE (postWait, nullptr);
    EXPECT_EQ (preWait->getBounds(), juce::Rectangle<int> (262, 4, 21, 21));
    EXPECT_EQ (postWait->getBounds(), juce::Rectangle<int> (486, 4, 21, 21));
    EXPECT_EQ (childNamed (*action, "fadeButton"), nullptr); // a comment has no fade
    EXPECT_EQ (dynamic_cast<juce::SettableTooltipClient*> (preWait)->getTooltip(),
               "Change Pre Wait Time \nThis time is added before the action is executed");

    auto fading = rig.rowFor (rig.fade, 600, 30);
    auto* fadeButton = childNamed (*fading, "fadeButton");
    ASSERT_NE (fadeButton, nullptr);
    // This fills the 21 pixels between the pre-wait box's end at 374 and the fade box at 395. The
    // row above keeps the same gap without the button, so boxes line up from row to row.
    EXPECT_EQ (fadeButton->getBounds(), juce::Rectangle<int> (374, 4, 21, 21));
}

// Each run state in its colour, a later state winning, with black texts on
// the bright ones; the selection lightens the row; a black outline.
TEST (CueRow, PaintsRunStateColoursSelectionOutlineAndTextInk)
{
    RowRig rig;
    KS_REQUIRE_CUE_RIG (rig);

    // "Haze" runs through a long pre-wait, on the cue engine's timer.
    rig.haze->setPreWait (60000);
    // The minute of pre-wait keeps "Haze" running for as long as the rows are painted. Firing
    // takes effect on a timer, hence the wait on the next line.
    rig.list->fireCue (rig.haze, false);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.haze->isRunning(); }));
    rig.fog->setLastFiredMarker (true);
    rig.fade->setLastFiredMarker (true);
    // The fade now has three states at once: running through its override, last fired and next.
    // Its expected colour below is that of next, so this one case shows next winning over both
    // others.
    rig.fade->setNextCueMarker (true);

    const struct
    {
        Cue* cue;
        juce::Colour state;
        juce::Colour ink;
    } cases[] = {
        { rig.lights, { 55, 55, 55 }, juce::Colours::white },
        { rig.fog, { 28, 173, 225 }, juce::Colours::black },
        { rig.haze, { 113, 203, 236 }, juce::Colours::black },
        { rig.fade, { 163, 231, 87 }, juce::Colours::black }, // next wins over last fired
    };

    juce::Array<juce::Image> rows;

    for (const auto& c : cases)
    {
        auto row = rig.rowFor (c.cue, 600, 30);
        const auto image = ui::paintComponent (*row);
        rows.add (image);
        const auto name = c.cue->getName();
        // The ground is the state colour made darker by 0.1, which divides each channel by 1.1: 55
        // becomes about 50. The point at x 10 lies inside the outline and left of the name area.
        EXPECT_TRUE (ui::pixelIs (image, 10, 15, c.state.darker (0.1f))) << name;
        EXPECT_TRUE (ui::pixelIs (image, 0, 15, juce::Colours::black)) << name;
        // Column 599 is the last of a 600 pixel row, so this is the right side of the outline; the
        // checks around it take the left and top sides.
        EXPECT_TRUE (ui::pixelIs (image, 599, 15, juce::Colours::black)) << name;
        EXPECT_TRUE (ui::pixelIs (image, 300, 0, juce::Colours::black)) << name;
        EXPECT_GT (countInArea (image, row->getNameArea(), c.ink, 40), 10) << name;
        EXPECT_GE (ui::strongestContrast (image, row->getNameArea(), c.state.darker (0.1f)), 4.5) << name;

        // The times read on every ground, a zero one too (these are 0),
        // dimmer than the row's ink.
        const auto dim = c.ink == juce::Colours::white ? RowContent::dimTimeText : RowContent::dimTimeTextOnBright;
        EXPECT_GT (countInArea (image, row->getPostWaitArea(), dim, 3), 5) << name;
        // The small tolerance of 3 separates the dim time text from the row's full ink; the name
        // check above can afford 40 because it looks for one ink only.
        EXPECT_EQ (countInArea (image, row->getPostWaitArea(), c.ink, 3), 0) << name;
        // The pre-wait box is checked for contrast only, since "Haze" has a pre-wait of 60000
        // there and not the 0 that the dim colour stands for. The post-wait is 0 in each of the
        // four rows.
        EXPECT_GE (ui::strongestContrast (image, row->getPreWaitArea(), c.state.darker (0.1f)), 4.5) << name;
        EXPECT_GE (ui::strongestContrast (image, row->getPostWaitArea(), c.state.darker (0.1f)), 4.5) << name;
    }

    ui::saveImage (ui::sideBySide (rows, juce::Colours::grey), "cue-row-states.png");

    // The second argument deselects other items first. The selection belongs to the tree item, so
    // the row made next from that item shows it.
    rig.tree.findItemForCue (rig.lights)->setSelected (true, true);
    auto selected = rig.rowFor (rig.lights, 600, 30);
    const auto ground = juce::Colour (55, 55, 55).darker (0.1f);
    // White at 0x33 of 0xff is one fifth, so a ground of about 50 becomes 50 + 205 / 5 = 91. The
    // cast picks the overload that takes alpha as a byte; the other one takes a float from 0 to 1.
    EXPECT_TRUE (ui::pixelIs (ui::paintComponent (*selected), 10, 15, ground.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0x33))));

    // "Haze" is still in its pre-wait here, so it is stopped before the rig goes.
    rig.list->stopAllCues();
}

// Active triggers show green at the right end, OSC left of MIDI; a cue row
// shows its open/closed triangle, except in show mode.
TEST (CueRow, ShowsActiveTriggersAndTheGroupTriangleOutsideShowMode)
{
    RowRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    const auto green = UiColours::toggleOn;
    const juce::Colour triangleGrey (0xffc8c8c8);
    const int w = 600, h = 35;
    // With integer division the marks are 35 / 2 = 17 pixels square at y 35 / 4 = 8, OSC at x 530
    // and MIDI at 565. The triangle's area is fixed and does not depend on the row's size.
    const juce::Rectangle<int> osc (w - 2 * h, h / 4, h / 2, h / 2), midi (w - h, h / 4, h / 2, h / 2), triangle (4, 8, 18, 18);

    // The picture with no trigger active is the baseline: it shows that green found later comes
    // from the trigger and that the triangle is there outside show mode.
    auto before = ui::paintComponent (*rig.rowFor (rig.intro, w, h));
    EXPECT_EQ (countInArea (before, osc, green, 40), 0);
    EXPECT_EQ (countInArea (before, midi, green, 40), 0);
    EXPECT_GT (countInArea (before, triangle, triangleGrey, 6), 10);

    rig.intro->setMidiTriggerActive (true);
    auto midiOnly = ui::paintComponent (*rig.rowFor (rig.intro, w, h));
    EXPECT_GT (countInArea (midiOnly, midi, green, 40), 5);
    // MIDI alone stays in its own place and leaves the OSC place empty, so the marks do not move
    // together when one is missing.
    EXPECT_EQ (countInArea (midiOnly, osc, green, 40), 0);

    rig.intro->setOscTriggerActive (true);
    auto both = ui::paintComponent (*rig.rowFor (rig.intro, w, h));
    EXPECT_GT (countInArea (both, midi, green, 40), 5);
    EXPECT_GT (countInArea (both, osc, green, 40), 5);
    ui::saveImage (both, "cue-row-triggers.png");

    rig.list->setShowMode (true);
    auto shown = ui::paintComponent (*rig.rowFor (rig.intro, w, CueListUiItem::showModeGroupHeight));
    // Takes the left 40 pixels over the whole height, more than the triangle's usual area, so a
    // triangle shifted by the different row height would still be counted.
    EXPECT_EQ (countInArea (shown, { 0, 0, 40, CueListUiItem::showModeGroupHeight }, triangleGrey, 6), 0);
    rig.list->setShowMode (false);
}

// A fade half done: a bar half filled and the second left; a wait of 0 in
// dim grey; the texts the boxes read, running and still.
TEST (CueRow, TimeBoxesShowBarsAndTheTimeLeft)
{
    RowRig rig;
    KS_REQUIRE_CUE_RIG (rig);

    // The text is minutes, seconds and hundredths of the time left: 3000 at 0.25 leaves 2250 ms,
    // "00:02:25". Fades and waits part at the end: a finished fade of 2000 shows its full
    // "00:02:00" again, while a finished wait of 3000 shows zero.
    const struct
    {
        juce::int64 length;
        float progress;
        bool isFade;
        const char* text;
    } texts[] = {
        { 2000, 0.5f, true, "00:01:00" },  { 2000, 0.0f, true, "00:02:00" }, { 2000, 1.0f, true, "00:02:00" },
        { 0, 0.0f, false, "00:00:00" },    { 3000, 0.25f, false, "00:02:25" }, { 3000, 1.0f, false, "00:00:00" },
        { 1500, 0.0f, false, "00:01:50" },
    };

    for (const auto& t : texts)
        EXPECT_EQ (RowContent::timeBoxText (t.length, t.progress, t.isFade), t.text) << t.length << " " << t.progress;

    auto row = rig.rowFor (rig.fade, 600, 30);
    const auto image = ui::paintComponent (*row);
    ui::saveImage (image, "cue-row-fade.png");
    const auto fade = row->getFadeArea();
    // The fade box is at x 395 and 91 wide, so the bar starts at 399 and is 83 wide; half full, it
    // ends near 440.
    const int barLeft = fade.getX() + 4, barWidth = fade.getWidth() - 8;

    // Near the top edge, above the text: filled up to half the bar, on the
    // running row's light blue.
    EXPECT_TRUE (ui::pixelIs (image, 10, 15, CueListUiItem::runningBackground.darker (0.1f)));
    EXPECT_TRUE (ui::pixelIs (image, barLeft + barWidth / 4, 4, RowContent::progressBar));
    EXPECT_TRUE (ui::pixelIs (image, barLeft + barWidth / 2 - 2, 4, RowContent::progressBar));
    // The two points around the fill's end are 438, still filled, and 443, already clear. The few
    // pixels between them leave room for rounding of the half.
    EXPECT_FALSE (ui::pixelIs (image, barLeft + barWidth / 2 + 3, 4, RowContent::progressBar));
    EXPECT_TRUE (ui::pixelIs (image, barLeft + barWidth - 1, 4, RowContent::progressBar)); // the bar's outline

    // The time left stays readable beside the bar, on the running row's
    // light ground.
    const juce::Rectangle<int> besideBar (barLeft + barWidth / 2 + 2, 4, barWidth / 2 - 4, 20);
    // The text lies across both halves of the bar, so its contrast is measured for each half
    // against that half's own ground. This area runs from 442 to 479, clear of the fill and of the
    // outline at 481; the one on the bar runs from 401 to 438.
    EXPECT_GE (ui::strongestContrast (image, besideBar, CueListUiItem::runningBackground.darker (0.1f)), 4.5);
    const juce::Rectangle<int> onBar (barLeft + 2, 4, barWidth / 2 - 4, 20);
    EXPECT_GE (ui::strongestContrast (image, onBar, RowContent::progressBar), 4.5);

    // The pre-wait of 0 on this bright row: a dim dark grey, no white.
    const auto preWait = row->getPreWaitArea();
    EXPECT_GT (countInArea (image, preWait, RowContent::dimTimeTextOnBright, 3), 5);
    EXPECT_EQ (countInArea (image, preWait, juce::Colours::white, 3), 0);
}

// An audio cue has no fade time but shows its play length in the middle box
// and, while it plays, a bar and the time left.
TEST (CueRow, AnAudioCueShowsItsPlayLengthAndWhatIsLeftOfIt)
{
    RowRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    // Serves only for its unused name; a folder is made under that name to hold the sound file.
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("a.wav");
    juce::ChildProcess sox;
    // Needs the sox program on the machine. It writes two seconds of a mono 440 Hz sine at 48 kHz
    // and 16 bit, which is where the duration of 2000 ms expected below comes from.
    ASSERT_TRUE (sox.start (juce::StringArray { "sox", "-D", "-n", "-r", "48000", "-b", "16", "-c", "1", file.getFullPathName(), "synth", "2", "sine", "440" }));
    sox.waitForProcessToFinish (30000);
    ASSERT_TRUE (file.existsAsFile());

    auto* audio = new AudioCue();
    rig.intro->insertCue (audio, rig.intro->getNumChildren(), false);
    audio->setAudioFile (*rig.data, file.getFullPathName());
    rig.data->getAudioCore()->resumeProcessing();
    // The length is not there at once after the file is set, and the tree needs an item for the
    // new cue before rowFor may be called, so both are waited for together.
    ASSERT_TRUE (ui::pumpUntil ([&] { return audio->getDurationMs() == 2000 && rig.tree.findItemForCue (audio) != nullptr; }))
        << audio->getDurationMs();

    // Made once before the cue is fired and painted again while it plays, which shows that the row
    // reads the progress when it paints and not when it is made.
    auto still = rig.rowFor (audio, 600, 30);
    EXPECT_EQ (childNamed (*still, "fadeButton"), nullptr);
    EXPECT_NE (childNamed (*still, "preWaitButton"), nullptr);
    EXPECT_EQ (RowContent::timeBoxText (audio->getDurationMs(), audio->getProgress(), true), "00:02:00");
    const auto fade = still->getFadeArea();

    rig.list->fireCue (audio, false);
    // Waits for the middle of the playback because the two bar checks need room. At 0.1 the fill
    // covers about 8 of the bar's 83 pixels, enough for the left check; at 0.9 it ends just under
    // x 474, where the right check begins.
    ASSERT_TRUE (ui::pumpUntil ([&] { return audio->getProgress() > 0.1f && audio->getProgress() < 0.9f; }, 10000));
    auto playing = ui::paintComponent (*still);
    ui::saveImage (playing, "cue-row-audio-playing.png");
    EXPECT_TRUE (ui::pixelIs (playing, 10, 15, CueListUiItem::runningBackground.darker (0.1f)));
    EXPECT_GT (countInArea (playing, { fade.getX() + 4, 3, 10, 3 }, RowContent::progressBar), 10);
    EXPECT_EQ (countInArea (playing, { fade.getRight() - 12, 3, 4, 3 }, RowContent::progressBar), 0);
    // Playback ends before the folder with the file being played is deleted.
    rig.list->stopAllCues();
    folder.deleteRecursively();
}

// The clock left of the pre-wait box opens the time editor in a call-out
// at it; a typed time is the cue's at once.
TEST (CueRow, TheClockOpensTheTimeEditorInACallOutAtIt)
{
    KS_REQUIRE_DISPLAY();
    RowRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    // Declared after the rig and so destroyed before it, which takes the window down while the
    // tree it shows still exists.
    ui::TestWindow shown (rig.tree);

    juce::Component* clock = nullptr;
    // The tree makes row components only for what it shows, so the button is looked for anew on
    // each pass. getItemComponent gives the item's outer component, with the row content among its
    // children.
    ASSERT_TRUE (ui::pumpUntil ([&] {
        if (auto* item = rig.tree.getItemComponent (rig.tree.findItemForCue (rig.lights)))
            for (auto* child : item->getChildren())
                if (auto* row = dynamic_cast<RowContent*> (child))
                    clock = childNamed (*row, "preWaitButton");

        return clock != nullptr && clock->isShowing();
    }));

    const auto at = ui::screenCentreOf (*clock);
    ui::clickAt (at.x, at.y);

    juce::CallOutBox* box = nullptr;
    ASSERT_TRUE (ui::pumpUntil ([&] {
        // The call-out is a top-level window of its own and not a child of the tree, so it is
        // looked for among the desktop's components.
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* found = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
                box = found;

        return box != nullptr && box->isShowing();
    }));

    // Turns null when the box is deleted, so the last check can ask whether it is gone without
    // touching the plain pointer.
    juce::Component::SafePointer<juce::CallOutBox> boxAlive (box);
    auto* editor = ui::findChild<DropDownTimeEditor> (*box);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getTitle().getText(), "Pre Wait Time");
    // The box stands beside the clock, not over it, so the clicked point may lie up to 25 pixels
    // outside its bounds.
    EXPECT_TRUE (box->getBounds().expanded (25).contains (at)) << box->getBounds().toString() << " " << at.toString();

    const auto field = ui::screenCentreOf (editor->getTimeField());
    ui::clickAt (field.x, field.y);
    // Keys typed before the field has the focus would not reach it. The false asks about the field
    // itself and not its children.
    ASSERT_TRUE (ui::pumpUntil ([&] { return editor->getTimeField().hasKeyboardFocus (false); }));
    // Ctrl+A selects the old time so that "1.5" replaces it, giving 1500 ms. The cue is checked
    // before Return is pressed, which proves the time is taken over while typing.
    ui::typeKeys (editor->getTimeField(), { "ctrl+a", "1", "period", "5" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.lights->getPreWait() == 1500; })) << rig.lights->getPreWait();
    EXPECT_EQ (RowContent::timeBoxText (rig.lights->getPreWait(), rig.lights->getPreWaitProgress(), false), "00:01:50");

    // Return has only the closing left to do, since the time is already set.
    ui::typeKeys (editor->getTimeField(), { "Return" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return boxAlive == nullptr; }));
}
