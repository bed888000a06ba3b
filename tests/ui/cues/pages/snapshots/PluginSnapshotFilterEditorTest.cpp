/*
 * Tests the page that sets, parameter by parameter, what a plug-in snapshot cue leaves out. Its
 * list has a row for each parameter, green when it is recalled and pink when it is filtered, and
 * the tests compare these colours with the cue's own isParameterFiltered(). The rig gives a cue
 * its plug-in and snapshot and then builds the page on it; without both of them the list has no
 * rows. Clicks go through the real pointer and need pumping, while press() calls the page's
 * handler directly.
 */
#include "SnapshotPagesRig.h"
#include "cues/processors/SnapshotCues.h"
#include "processors/plugins/PluginManager.h"
#include "ui/cues/pages/snapshots/PluginSnapshotFilterEditor.h"
#include "ui/toolkit/looks/UiColours.h"

// The plug-in snapshot cue's filter page over the VST3 gain test plug-in with
// two snapshots, an x42 LV2 plug-in with a longer parameter list, and a
// plug-in whose parameter has a 40-character name; clicked in a real window.
namespace
{
struct FilterRig : SnapshotPagesRig
{
    // A cue on the plug-in's snapshot and its page.
    void showCueFor (PluginContainer& plugin, SnapshotBase* snapshot)
    {
        // Each call makes a new cue, whose filter is still empty. The plug-in is set before the
        // snapshot, since the snapshot belongs to that plug-in.
        cue = addCue<PluginSnapshotCue>();
        cue->setTargetProcessor (&plugin);
        cue->setSnapshot (snapshot);
        makePage();
    }

    void makePage()
    {
        // The old page goes first and the pending messages are delivered next, so that the new
        // page is built on a settled cue.
        page.reset();
        ui::pumpMessages (20);
        page = std::make_unique<PluginSnapshotFilterEditor> (cue, data.get());
    }

    juce::Colour colourOf (int row) { return rowColour (*page, page->getFilterList(), row); }

    // Compares every row's colour; a page without rows gives 0 for any colour.
    int rowsOf (juce::Colour colour)
    {
        int n = 0;

        for (int row = 0; row < page->getNumRows(); ++row)
            n += ui::coloursMatch (colourOf (row), colour) ? 1 : 0;

        return n;
    }

    PluginSnapshotCue* cue = nullptr;
    std::unique_ptr<PluginSnapshotFilterEditor> page;
};

juce::PluginDescription describeLv2 (const juce::String& uri)
{
    juce::LV2PluginFormat lv2;
    juce::OwnedArray<juce::PluginDescription> types;
    lv2.findAllTypesForFile (types, uri);
    // An LV2 plug-in is looked up by its URI. If it is not installed no type is found, and the
    // blank description returned has an empty fileOrIdentifier, which the caller tests. The result
    // is a copy, because the array deletes its entries on return.
    return types.isEmpty() ? juce::PluginDescription() : *types[0];
}

// Calls the page's handler directly, so the filter is already changed when this returns.
void press (PluginSnapshotFilterEditor& page, const juce::String& text)
{
    auto* button = ui::findButton (page, text);
    ASSERT_NE (button, nullptr) << text;
    page.buttonClicked (button);
}
} // namespace

TEST (PluginSnapshotFilterEditor, LaysOutItsLegendButtonsAndAnEmptyListForANewCue)
{
    FilterRig rig;
    // This cue gets neither plug-in nor snapshot, so showCueFor() is not used; the page must still
    // lay out its fixed parts.
    rig.cue = rig.addCue<PluginSnapshotCue>();
    rig.makePage();
    auto& page = *rig.page;

    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
    EXPECT_EQ (describeChildren (page),
               juce::StringArray ({ "filterLabel 0 0 112 24", "filterLabel 128 0 112 24", "filterLabel 240 0 112 24",
                                    "btnClear 418 0 86 24", "btnAll 511 0 86 24", "filterList 0 24 600 375" }));
    auto* clear = ui::findButton (page, "Clear");
    auto* all = ui::findButton (page, "Filter All");
    ASSERT_TRUE (clear != nullptr && all != nullptr);
    EXPECT_EQ (clear->getTooltip(), "Clear the filter");
    EXPECT_EQ (all->getTooltip(), "Filter All Parameters");

    juce::StringArray captions;
    for (auto* child : page.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            captions.add (label->getText());
            EXPECT_TRUE (ui::labelTextFits (*label)) << label->getText();
        }
    EXPECT_EQ (captions, juce::StringArray ({ "Snapshot Filter", "Don't Recall", "Recall" }));

    const auto image = ui::paintComponent (page);
    // The legend squares are 12 by 12 pixels: pink covers x 114 to 125, green x 228 to 239, both y
    // 6 to 17. Opposite corners are tested, and (240, 18) lies just outside the green one.
    EXPECT_TRUE (ui::pixelIs (image, 114, 6, juce::Colour (0xffff005c), 0));
    EXPECT_TRUE (ui::pixelIs (image, 125, 17, juce::Colour (0xffff005c), 0));
    EXPECT_TRUE (ui::pixelIs (image, 228, 6, juce::Colour (0xff86ed56), 0));
    EXPECT_TRUE (ui::pixelIs (image, 239, 17, juce::Colour (0xff86ed56), 0));
    EXPECT_FALSE (ui::pixelIs (image, 240, 18, juce::Colour (0xff86ed56), 0));

    page.setSize (400, 300);
    // The buttons keep their distance from the right edge: Clear starts 182 pixels from it at both
    // widths, 600 - 418 and 400 - 218. The list takes the page's height less 25.
    EXPECT_EQ (clear->getBounds(), juce::Rectangle<int> (218, 0, 86, 24));
    EXPECT_EQ (all->getBounds(), juce::Rectangle<int> (311, 0, 86, 24));
    EXPECT_EQ (page.getFilterList().getBounds(), juce::Rectangle<int> (0, 24, 400, 275));

    EXPECT_EQ (page.getNumRows(), 0);
}

// One row per parameter of the plug-in, its name cut to 30 characters.
TEST (PluginSnapshotFilterEditor, RowsAreTheParameterNamesCutTo30Characters)
{
    FilterRig rig;
    const juce::String longName = "Input Gain Of The Left Channel Before EQ";
    ASSERT_EQ (longName.length(), 40);
    auto* plugins = rig.data->getPluginManager();
    // The format manager takes ownership of the format. It has to be registered before addPlugin()
    // can create a plug-in from its description.
    plugins->getFormatManager().addFormat (new NamedParameterFormat (longName));

    const auto balance = describeLv2 ("http://gareus.org/oss/lv2/balance");
    if (balance.fileOrIdentifier.isEmpty())
        KS_MISSING_DEPENDENCY() << "x42-plugins (balance.lv2) is not installed";

    for (const auto& description : { balance, NamedParameterFormat::describe() })
    {
        std::shared_ptr<PluginContainer> plugin;
        // addPlugin() hands the new plug-in back through its first argument, which stays null if
        // none was made.
        rig.data->addPlugin (plugin, description, 0, true, nullptr);
        ASSERT_NE (plugin, nullptr) << description.name;
        rig.showCueFor (*plugin, SnapshotPagesRig::addSnapshot (*plugin, "Start"));

        const auto parameters = plugin->getParameterList();
        ASSERT_EQ (rig.page->getNumRows(), parameters.size()) << description.name;

        for (int row = 0; row < parameters.size(); ++row)
        {
            // getName() shortens to the length it is given, so 1000 gets the full name and the cut
            // under test is the page's own. Names of up to 30 characters come through unchanged.
            const auto name = parameters[row]->getName (1000);
            EXPECT_EQ (rig.page->getRowText (row), name.substring (0, 30)) << description.name << " " << row;
        }

        // The long name belongs to the last parameter; its 40 characters are cut to "Input Gain Of
        // The Left Channel", which is exactly 30.
        if (description.pluginFormatName == NamedParameterFormat::formatName)
            EXPECT_EQ (rig.page->getRowText (parameters.size() - 1), longName.substring (0, 30));
        else
            EXPECT_GT (parameters.size(), 5) << "a longer list than the gain plug-in's";
    }
}

// A real click swaps a row between green and pink; "Clear" makes all green,
// "Filter All" all pink; the cue's filter follows each.
TEST (PluginSnapshotFilterEditor, ClicksAndButtonsSetTheCuesFilter)
{
    KS_REQUIRE_DISPLAY();
    FilterRig rig;
    auto* plugin = rig.addGain ("Gain", false);
    auto* loud = SnapshotPagesRig::addSnapshot (*plugin, "Loud");
    SnapshotPagesRig::addSnapshot (*plugin, "Quiet");
    rig.showCueFor (*plugin, loud);
    auto& page = *rig.page;
    ui::TestWindow window (page);
    const int rows = page.getNumRows();
    ASSERT_GE (rows, 2);
    EXPECT_EQ (rig.rowsOf (UiColours::toggleOn), rows);

    auto& list = page.getFilterList();
    // The pointer needs screen coordinates. Passing true makes the row's position relative to the
    // list itself, which localPointToGlobal() expects.
    const auto rowOnScreen = [&] (int row) { return list.localPointToGlobal (list.getRowPosition (row, true).getCentre()); };

    // The first click filters parameter 1 and the second takes that back; parameter 0 must stay
    // recalled both times.
    for (const bool filtered : { true, false })
    {
        const auto at = rowOnScreen (1);
        ui::clickAt (at.x, at.y);
        ASSERT_TRUE (ui::pumpUntil ([&] { return rig.cue->isParameterFiltered (1) == filtered; }, 10000)) << filtered;
        EXPECT_TRUE (ui::coloursMatch (rig.colourOf (1), filtered ? UiColours::attention : UiColours::toggleOn))
            << rig.colourOf (1).toDisplayString (true);
        EXPECT_FALSE (rig.cue->isParameterFiltered (0));
    }

    press (page, "Filter All");
    EXPECT_EQ (rig.rowsOf (UiColours::attention), rows);
    for (int i = 0; i < rows; ++i)
        EXPECT_TRUE (rig.cue->isParameterFiltered (i)) << i;

    ui::saveImage (ui::paintComponent (page), "snapshot-filter-page.png");

    press (page, "Clear");
    EXPECT_EQ (rig.rowsOf (UiColours::toggleOn), rows);
    for (int i = 0; i < rows; ++i)
        EXPECT_FALSE (rig.cue->isParameterFiltered (i)) << i;
}

// A cue read from a saved project knows its snapshot only by id until it
// runs; "Filter All" on its page still leaves out every parameter of it.
TEST (PluginSnapshotFilterEditor, FilterAllWorksRightAfterTheProjectWasOpenedAgain)
{
    FilterRig rig;
    auto* plugin = rig.addGain ("Gain", false);
    rig.showCueFor (*plugin, SnapshotPagesRig::addSnapshot (*plugin, "Loud"));
    const auto cueUid = rig.cue->getUid();
    const auto show = rig.file ("Show.rack2");
    // The page was built on a cue of the project about to be closed, so it goes before that cue
    // does.
    rig.page.reset();
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));

    ASSERT_TRUE (rig.project().closeProject (show));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    auto* lists = rig.data->getCueListManager();
    ASSERT_GT (lists->getNumCueLists(), 0);
    // The cue is fetched again, because the old pointer belongs to the closed project; its saved
    // uid shows that it is the same cue.
    rig.cue = dynamic_cast<PluginSnapshotCue*> (lists->getCueList (0)->getChild (0));
    ASSERT_NE (rig.cue, nullptr);
    ASSERT_EQ (rig.cue->getUid(), cueUid);
    rig.makePage();

    const int rows = rig.page->getNumRows();
    ASSERT_GE (rows, 2);
    press (*rig.page, "Filter All");
    for (int i = 0; i < rows; ++i)
        EXPECT_TRUE (rig.cue->isParameterFiltered (i)) << i;
    EXPECT_EQ (rig.rowsOf (UiColours::attention), rows);
}

// Without its plug-in or its snapshot the list is empty: a deleted snapshot
// empties it at once, a removed plug-in at once on screen and in the count
// at the next refresh.
TEST (PluginSnapshotFilterEditor, ARemovedPluginOrDeletedSnapshotLeavesTheListEmpty)
{
    FilterRig rig;
    auto* plugin = rig.addGain ("Gain", false);
    auto* loud = SnapshotPagesRig::addSnapshot (*plugin, "Loud");
    rig.showCueFor (*plugin, loud);
    ASSERT_GT (rig.page->getNumRows(), 0);

    auto& snapshots = plugin->getSnapshotList();
    // Loud is the only snapshot and so has index 0. refresh() is not called, so the page has to
    // hear of the deletion by itself.
    snapshots.deleteSnapshot (0);
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.page->getNumRows() == 0; }));
    EXPECT_EQ (rig.page->getFilterList().getModel()->getNumRows(), 0);

    // The first cue's snapshot is gone, so the plug-in's removal is tested with a new snapshot,
    // cue and page.
    rig.showCueFor (*plugin, SnapshotPagesRig::addSnapshot (*plugin, "Again"));
    const int rows = rig.page->getNumRows();
    ASSERT_GT (rows, 0);
    rig.data->removePlugin (plugin, false);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.page->getNumRows() == 0; }));
    EXPECT_EQ (rig.rowsOf (UiColours::toggleOn), 0);
    const auto image = ui::paintComponent (*rig.page);
    // rowsOf() gives 0 whenever there are no rows, so the painted image is checked as well, 5
    // pixels into the list that starts at y 24.
    EXPECT_EQ (ui::countInRow (image, 24 + 5, 0, 600, UiColours::toggleOn), 0);

    rig.page->refresh();
    EXPECT_EQ (rig.page->getNumRows(), 0);
    // An empty list has no row to click, so both handlers are called directly; neither may change
    // the cue's filter.
    rig.page->buttonClicked (ui::findButton (*rig.page, "Filter All"));
    rig.page->listBoxItemClicked (0, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                                      0.0f, 0.0f, 0.0f, rig.page.get(), rig.page.get(), juce::Time(), {},
                                                      juce::Time(), 1, false));
    EXPECT_FALSE (rig.cue->isParameterFiltered (0));
}
