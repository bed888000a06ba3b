#include "PluginPickerRig.h"

#include "support/UiTestHarness.h"
#include "ui/plugins/PluginGrid.h"
#include "ui/plugins/RecentPluginsComp.h"
#include "ui/toolkit/looks/HalvornLookAndFeel.h"
#include "ui/toolkit/looks/UiColours.h"

// The plug-in tiles: their names, tints, badges and pictures read one per
// timer tick from "Thumbnails/", clicks on them, and the strip of recent
// plug-ins, on the VST3 test plug-ins and Debian's LV2 plug-ins.

using pickertest::PickerModel;

namespace
{
juce::PluginDescription named (const juce::String& name, const juce::String& format = "VST3")
{
    auto type = pickertest::vst3 (testplugins::Kind::gain);
    type.name = type.descriptiveName = name;
    type.pluginFormatName = format;
    return type;
}

// A grid of cells 120 x 120 at a width of four cells, under the program's look.
struct GridFixture
{
    GridFixture()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        grid.setBounds (0, 0, 4 * 120 + 2, 240);
        grid.setCellSize (120, 120);
    }

    ~GridFixture() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    // Runs the picture pass to its end, one tick at a time; the ticks taken.
    int runPass()
    {
        int ticks = 0;

        while (grid.isTimerRunning() && ticks < 1000)
        {
            grid.timerCallback();
            ++ticks;
        }

        return ticks;
    }

    juce::Colour tileCentre (int cellIndex)
    {
        auto* cell = grid.getCell (cellIndex);
        return ui::paintComponent (*cell).getPixelAt (cell->getWidth() / 2, 12);
    }

    HalvornLookAndFeel look;
    PluginGrid grid;
};

struct ChangeCounter : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};
} // namespace

TEST (PluginGrid, CellsShowTheFirstLettersInATintOfTheirOwnAndTheFormatBadge)
{
    GridFixture fixture;
    const auto lv2 = pickertest::lv2Types();
    ASSERT_FALSE (lv2.isEmpty()) << "mda-lv2 / x42-plugins are not installed (scripts/install-deps.sh)";

    const struct { juce::String name, format, abbreviation; bool badge; } cases[] = {
        { "Reverb", "VST3", "Rever", true },
        { "EQ", "VST3", "EQ", true },
        { "Compressor", "VST", "Compr", true },
        { "Phaser", "AudioUnit", "Phase", true },
        { lv2[0].descriptiveName, "LV2", lv2[0].descriptiveName.substring (0, 5), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name + " " + c.format);
        fixture.grid.addPlugin (named (c.name, c.format));
        auto* cell = fixture.grid.getCell (fixture.grid.getNumCells() - 1);
        EXPECT_EQ (cell->getAbbreviation(), c.abbreviation);
        EXPECT_EQ (cell->getFormatBadge() != nullptr, c.badge);
        EXPECT_EQ (cell->getBounds().getWidth(), 120);

        if (auto* badge = cell->getFormatBadge())
        {
            const auto area = badge->getBoundsInParent();
            EXPECT_TRUE (juce::Rectangle<int> (120 - 33, 120 - 33, 30, 15).expanded (1).contains (area)) << area.toString();
        }

        // The tint is the look's pick for the letters, painted where no
        // picture is.
        EXPECT_EQ (cell->getTint(), PluginGrid::PluginGridCell::tintFor (c.abbreviation, fixture.look));
        EXPECT_TRUE (ui::coloursMatch (fixture.tileCentre (fixture.grid.getNumCells() - 1), cell->getTint()));
    }

    // Without the program's look a tile keeps the default tint.
    juce::LookAndFeel_V4 plain;
    EXPECT_EQ (PluginGrid::PluginGridCell::tintFor ("Rever", plain), juce::Colour (PluginGrid::PluginGridCell::defaultTint));
}

// Every tint the look can give, and the default that names hashing to a
// negative key keep, carries letters readable at 4.5:1; no tile is left
// see-through.
TEST (PluginGrid, EveryTileReadsAndNoneIsSeeThrough)
{
    GridFixture fixture;
    juce::Array<juce::Colour> seen;
    juce::Array<juce::Image> tiles;

    // Short plain names hash low and positive; names in other scripts can
    // hash negative, for which the look has no tint.
    const auto music = juce::String (juce::CharPointer_UTF8 ("\xe9\x9f\xb3"));

    for (int i = 0; i < 400 && seen.size() < 10; ++i)
    {
        const auto name = (i % 2 == 0 ? juce::String ("P") : music + music + music) + juce::String (i);
        const auto tint = PluginGrid::PluginGridCell::tintFor (name, fixture.look);
        ASSERT_FALSE (tint.isTransparent()) << name;

        if (seen.contains (tint))
            continue;

        seen.add (tint);
        PluginGrid::PluginGridCell cell (named (name, "LV2"));
        cell.setSize (120, 120);
        const auto image = ui::paintComponent (cell);
        tiles.add (image);
        EXPECT_GE (ui::strongestContrast (image, { 30, 30, 60, 40 }, tint), 4.5) << name << " on " << tint.toString();
        EXPECT_GE (ui::strongestContrast (image, { 1, 102, 118, 17 }, UiColours::panelBackground), 4.5) << name;
    }

    EXPECT_EQ (seen.size(), 10) << "nine tints and the default";
    ui::saveImage (ui::sideBySide (tiles, UiColours::panelBackground), "plugin-tiles.png");
}

// The four names are tried in order; the picture found first is shown. The
// name made from the identifier string is a plain file name of the folder,
// whatever the plug-in calls itself.
TEST (PluginGrid, PicturesComeFromTheThumbnailFolderOnly)
{
    PickerModel model ({});
    GridFixture fixture;
    const auto folder = pickertest::thumbnailFolder();

    auto third = named ("Kestrum Test Gain");
    auto tricky = named ("../../../etc/Gain:*?");

    for (const auto& type : { third, tricky })
        for (const auto& file : PluginGrid::PluginGridCell::getThumbnailFiles (type))
            EXPECT_EQ (file.getParentDirectory(), folder) << file.getFullPathName();

    const auto thirdFiles = PluginGrid::PluginGridCell::getThumbnailFiles (third);
    ASSERT_EQ (thirdFiles.size(), 4);
    EXPECT_EQ (thirdFiles[0].getFileName(), "VST3-" + juce::String::toHexString ((juce::uint32) third.descriptiveName.hashCode()) + ".jpg");
    EXPECT_EQ (thirdFiles[2].getFileName(), "VST3-" + juce::String::toHexString ((juce::uint32) third.descriptiveName.hashCode()) + "-"
                                                + juce::String::toHexString ((juce::uint32) third.uniqueId) + ".jpg");
    ASSERT_TRUE (pickertest::writeJpeg (thirdFiles[2], juce::Colour (0xff20c040)));
    ASSERT_TRUE (pickertest::writeJpeg (PluginGrid::PluginGridCell::getThumbnailFiles (tricky)[1], juce::Colour (0xff2040e0)));

    // Nothing is read outside the folder, even where the name points there.
    const auto outside = folder.getParentDirectory().getChildFile ("etc");
    ASSERT_TRUE (pickertest::writeJpeg (outside.getChildFile ("Gain.jpg"), juce::Colours::red));

    fixture.grid.addPlugin (third);
    fixture.grid.addPlugin (tricky);
    fixture.grid.addPlugin (named ("No Picture"));
    fixture.runPass();

    EXPECT_TRUE (ui::coloursMatch (fixture.tileCentre (0), juce::Colour (0xff20c040), 8));
    EXPECT_TRUE (ui::coloursMatch (fixture.tileCentre (1), juce::Colour (0xff2040e0), 8));
    EXPECT_FALSE (fixture.grid.getCell (2)->getThumbnail().isValid());
    EXPECT_TRUE (ui::coloursMatch (fixture.tileCentre (2), fixture.grid.getCell (2)->getTint()));
    outside.deleteRecursively();
}

// A picture cut short is no picture: the tile stays, and the file is looked at
// again at the next pass, when it may be whole.
TEST (PluginGrid, ACutShortPictureLeavesTheTileUntilTheFileIsWhole)
{
    PickerModel model ({});
    GridFixture fixture;
    const auto type = named ("Reverb");
    const auto file = PluginGrid::PluginGridCell::getThumbnailFiles (type)[0];
    ASSERT_TRUE (pickertest::writeTruncatedJpeg (file));

    fixture.grid.addPlugin (type);
    fixture.runPass();
    auto* cell = fixture.grid.getCell (0);
    EXPECT_FALSE (cell->getThumbnail().isValid());
    EXPECT_TRUE (ui::coloursMatch (fixture.tileCentre (0), cell->getTint()));

    ASSERT_TRUE (pickertest::writeJpeg (file, juce::Colour (0xff20c040)));
    fixture.grid.startThumbnailLoading();
    fixture.runPass();
    EXPECT_TRUE (cell->getThumbnail().isValid());
    EXPECT_TRUE (ui::coloursMatch (fixture.tileCentre (0), juce::Colour (0xff20c040), 8));
}

// One picture per 50 ms tick, in cell order: the 40th cell has its picture at
// the 40th tick, and the pass then ends.
TEST (PluginGrid, FortyCellsLoadOnePicturePerTick)
{
    PickerModel model ({});
    GridFixture fixture;

    const auto picture = pickertest::thumbnailFolder().getChildFile ("picture.jpg");
    ASSERT_TRUE (pickertest::writeJpeg (picture, juce::Colour (0xff203040), 8));

    for (int i = 0; i < 40; ++i)
    {
        const auto type = named ("Plug " + juce::String (i));
        ASSERT_TRUE (picture.copyFileTo (PluginGrid::PluginGridCell::getThumbnailFiles (type)[0]));
        fixture.grid.addPlugin (type);
    }

    EXPECT_TRUE (fixture.grid.isTimerRunning());
    EXPECT_EQ (fixture.grid.getTimerInterval(), 50);

    for (int tick = 1; tick <= 40; ++tick)
    {
        fixture.grid.timerCallback();
        EXPECT_TRUE (fixture.grid.getCell (tick - 1)->getThumbnail().isValid()) << tick;

        if (tick < 40)
        {
            EXPECT_FALSE (fixture.grid.getCell (tick)->getThumbnail().isValid()) << tick;
        }
    }

    fixture.grid.timerCallback();
    EXPECT_FALSE (fixture.grid.isTimerRunning());
}

// A click on a tile chooses its plug-in and says so; a click on the grid's
// background drops the choice without a word.
TEST (PluginGrid, AClickChoosesAndTheBackgroundClearsTheChoice)
{
    KS_REQUIRE_DISPLAY();
    GridFixture fixture;
    ChangeCounter changes;
    fixture.grid.addChangeListener (&changes);

    for (const auto* name : { "Reverb", "EQ" })
        fixture.grid.addPlugin (named (name));

    ui::TestWindow shown (fixture.grid, &fixture.look);
    ui::pumpMessages (100);

    const auto second = ui::screenCentreOf (*fixture.grid.getCell (1));
    ui::clickAt (second.x, second.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return changes.count == 1; }));
    ASSERT_TRUE (fixture.grid.hasChosenPlugin());
    EXPECT_EQ (fixture.grid.getChosenPlugin()->descriptiveName, "EQ");

    const auto background = fixture.grid.localPointToGlobal (juce::Point<int> (300, 180));
    ui::clickAt (background.x, background.y);
    ui::pumpUntil ([&] { return ! fixture.grid.hasChosenPlugin(); });
    ui::pumpMessages (100);
    EXPECT_FALSE (fixture.grid.hasChosenPlugin());
    EXPECT_EQ (changes.count, 1);
    fixture.grid.removeChangeListener (&changes);
}

// The strip lists the known plug-ins of the recent list in its order, one
// column of tiles (width - 2) x 100, and skips an entry no longer known; a
// click on a tile ends the call-out box with 0 and keeps the choice.
TEST (RecentPluginsComp, ShowsTheKnownRecentPluginsAndAClickEndsTheBox)
{
    KS_REQUIRE_DISPLAY();
    const auto gain = pickertest::vst3 (testplugins::Kind::gain);
    const auto midi = pickertest::vst3 (testplugins::Kind::midi);
    const auto latency = pickertest::vst3 (testplugins::Kind::latency);
    const auto lv2 = pickertest::lv2Types()[0];
    auto gone = gain;
    gone.descriptiveName = gone.name = "Uninstalled";
    gone.uniqueId = gone.deprecatedUid = 12345;

    juce::Array<juce::PluginDescription> known (pickertest::vst3Types());
    known.addArray (pickertest::lv2Types());
    PickerModel model (known, { midi.createIdentifierString(), gone.createIdentifierString(), lv2.createIdentifierString(),
                                gain.createIdentifierString(), latency.createIdentifierString() });
    ASSERT_EQ (model.manager().getRecentPlugins().size(), 5);

    HalvornLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    RecentPluginsComp strip (model.manager());
    strip.setSize (113, 374);
    strip.refresh();

    auto& grid = strip.getGrid();
    EXPECT_EQ (grid.getName(), "plugList");
    EXPECT_EQ (grid.getBounds(), juce::Rectangle<int> (1, 22, 111, 351));
    juce::StringArray names;

    for (int i = 0; i < grid.getNumCells(); ++i)
    {
        names.add (grid.getCell (i)->getDescription().descriptiveName);
        EXPECT_EQ (grid.getCell (i)->getBounds(), juce::Rectangle<int> (1, 100 * i, 109, 100));
    }

    EXPECT_EQ (names, juce::StringArray (juce::Array<juce::String> { midi.descriptiveName, lv2.descriptiveName, gain.descriptiveName, latency.descriptiveName }));

    // The same plug-in gets the same tint in the strip as anywhere else.
    EXPECT_EQ (grid.getCell (2)->getTint(), PluginGrid::PluginGridCell::tintFor (PluginGrid::PluginGridCell::abbreviate (gain.descriptiveName), look));

    juce::CallOutBox box (strip, { 300, 300, 10, 10 }, nullptr);
    ui::whenModal ([&] (juce::Component& modal)
    {
        const auto at = ui::screenCentreOf (*grid.getCell (1));
        ui::clickAt (at.x, at.y);
        pickertest::expectClosed (modal);
    });
    EXPECT_EQ (box.runModalLoop(), 0);
    ASSERT_TRUE (grid.hasChosenPlugin());
    EXPECT_EQ (grid.getChosenPlugin()->descriptiveName, lv2.descriptiveName);

    // Filling it again drops the choice.
    strip.refresh();
    EXPECT_FALSE (grid.hasChosenPlugin());
    EXPECT_EQ (grid.getNumCells(), 4);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
