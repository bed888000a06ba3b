#include "PluginPickerRig.h"

#include "support/UiTestHarness.h"
#include "ui/plugins/PluginGrid.h"
#include "ui/plugins/PluginListTree.h"
#include "ui/toolkit/looks/HalvornLookAndFeel.h"
#include "ui/toolkit/looks/UiColours.h"

// The picker's list: search, the sort orders, hidden plug-ins, text rows and
// grid rows, the row colours and the choice a tile click leaves, on the VST3
// test plug-ins and Debian's LV2 plug-ins.

using pickertest::PickerModel;
using Tree = PluginListTree;

namespace
{
juce::Array<juce::PluginDescription> allTypes()
{
    juce::Array<juce::PluginDescription> types (pickertest::vst3Types());
    types.addArray (pickertest::lv2Types());
    return types;
}

// Folders whose only row is one plug-in.
int countSingleFolders (juce::TreeViewItem& item)
{
    auto count = 0;

    for (int i = 0; i < item.getNumSubItems(); ++i)
    {
        auto* sub = item.getSubItem (i);

        if (dynamic_cast<Tree::PluginListFolder*> (sub) != nullptr && sub->getNumSubItems() == 1
            && dynamic_cast<Tree::PluginListItem*> (sub->getSubItem (0)) != nullptr)
            ++count;

        count += countSingleFolders (*sub);
    }

    return count;
}

struct TreeFixture
{
    explicit TreeFixture (const juce::Array<juce::PluginDescription>& known = allTypes()) : model (known)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        tree = std::make_unique<PluginListTree> (model.data.get(), model.manager());
        tree->setBounds (0, 0, 487, 373);
    }

    ~TreeFixture()
    {
        tree.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // The rows as "F name" (folder), "T name" (text row) and "G n" (grid row
    // of n plug-ins), depth first, indented by level.
    juce::StringArray rows() const
    {
        juce::StringArray lines;
        std::function<void (juce::TreeViewItem&, int)> walk = [&] (juce::TreeViewItem& item, int depth)
        {
            for (int i = 0; i < item.getNumSubItems(); ++i)
            {
                auto* sub = item.getSubItem (i);
                const auto indent = juce::String::repeatedString (" ", depth);

                if (auto* folder = dynamic_cast<Tree::PluginListFolder*> (sub))
                    lines.add (indent + "F " + folder->name);
                else if (auto* row = dynamic_cast<Tree::PluginListItem*> (sub))
                    lines.add (indent + "T " + row->getDescription().descriptiveName);
                else if (auto* grid = dynamic_cast<Tree::ThumbnailListItem*> (sub))
                    lines.add (indent + "G " + juce::String (grid->getNumPlugins()));

                walk (*sub, depth + 1);
            }
        };

        walk (*tree->getRootItem(), 0);
        return lines;
    }

    void search (const juce::String& text)
    {
        field.setText (text, false);
        tree->textEditorTextChanged (field);
    }

    PickerModel model;
    HalvornLookAndFeel look;
    juce::TextEditor field;
    std::unique_ptr<PluginListTree> tree;
};
} // namespace

// Typed in capitals, "GAIN" finds the gain plug-in in one flat alphabetical
// list with its first row selected; a hidden plug-in never shows; no match
// leaves only empty grid rows and nothing selected.
TEST (PluginListTree, SearchGivesAFlatListWithoutHiddenPlugins)
{
    TreeFixture fixture;
    const auto gain = pickertest::vst3 (testplugins::Kind::gain);

    fixture.search ("GAIN");
    EXPECT_EQ (fixture.rows(), juce::StringArray (juce::Array<juce::String> { "T " + gain.descriptiveName, "G 0" }));
    ASSERT_TRUE (fixture.tree->hasChosenPlugin());
    EXPECT_EQ (fixture.tree->getChosenPlugin()->descriptiveName, gain.descriptiveName);

    // "test" matches all four test plug-ins, alphabetically.
    fixture.search ("test");
    auto rows = fixture.rows();
    ASSERT_EQ (rows.size(), 5);
    EXPECT_EQ (rows[4], "G 0");
    rows.remove (4);
    auto sorted = rows;
    sorted.sortNatural();
    EXPECT_EQ (rows, sorted);

    const struct { bool thumbnails; juce::StringArray expected; } noMatch[] = { { false, { "G 0" } }, { true, { "G 0", "G 0" } } };

    for (const auto& c : noMatch)
    {
        fixture.tree->setThumbnailView (c.thumbnails);
        fixture.search ("no such plug-in");
        EXPECT_EQ (fixture.rows(), c.expected) << c.thumbnails;
        EXPECT_FALSE (fixture.tree->hasChosenPlugin());
    }

    // Hidden: with and without a filter.
    PickerModel::hide ({ gain });
    fixture.tree->setThumbnailView (false);
    fixture.search ("gain");
    EXPECT_EQ (fixture.rows(), juce::StringArray ({ "G 0" }));
    fixture.tree->setSortType (2);
    EXPECT_FALSE (fixture.rows().joinIntoString ("|").contains (gain.descriptiveName));
    EXPECT_TRUE (fixture.rows().joinIntoString ("|").contains (pickertest::vst3 (testplugins::Kind::midi).descriptiveName));
}

// Sort 0 (file locations) folds a folder of one plug-in into its parent;
// sort 1 (vendor) keeps a vendor of one plug-in as a folder. Every order ends
// in an empty grid row.
TEST (PluginListTree, SortOrdersAndTheirFolders)
{
    auto types = allTypes();
    auto solo = pickertest::vst3 (testplugins::Kind::gain);
    solo.name = solo.descriptiveName = "Solo Gain";
    solo.manufacturerName = "Solo Audio";
    solo.uniqueId = solo.deprecatedUid = 4242;
    types.add (solo);
    TreeFixture fixture (types);

    for (int sort : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (sort);
        fixture.tree->setSortType (sort);
        const auto rows = fixture.rows();
        EXPECT_EQ (rows[rows.size() - 1], "G 0");

        // Every plug-in is listed exactly once.
        for (const auto& type : types)
        {
            auto found = 0;

            for (const auto& r : rows)
                found += r.trimStart() == "T " + type.descriptiveName ? 1 : 0;

            EXPECT_EQ (found, 1) << type.descriptiveName;
        }

        if (sort == 0)
        {
            EXPECT_EQ (countSingleFolders (*fixture.tree->getRootItem()), 0) << rows.joinIntoString ("\n");
        }

        if (sort == 1)
        {
            EXPECT_TRUE (rows.contains (" T Solo Gain") && rows.contains ("F Solo Audio")) << rows.joinIntoString ("\n");
        }
    }
}

// Folder rows 22 px in their two blues with a line at y 21; text rows 20 px
// whose name reads on the selected row; thumbnail rows hold a grid of tiles
// 120 x 120, and the empty last row is 120 px high.
TEST (PluginListTree, RowsPaintAndSizeAsTheirKind)
{
    TreeFixture fixture;
    fixture.tree->setSortType (1);
    auto* folder = dynamic_cast<Tree::PluginListFolder*> (fixture.tree->getRootItem()->getSubItem (0));
    ASSERT_NE (folder, nullptr);
    EXPECT_EQ (folder->getItemHeight(), 22);

    for (bool selected : { false, true })
    {
        folder->setSelected (selected, true);
        const auto image = ui::paintInto (300, 22, [&] (juce::Graphics& g) { folder->paintItem (g, 300, 22); });
        EXPECT_TRUE (ui::pixelIs (image, 290, 10, juce::Colour (selected ? Tree::PluginListFolder::selectedRowColour : Tree::PluginListFolder::rowColour)));
        EXPECT_TRUE (ui::pixelIs (image, 290, 21, juce::Colour (Tree::PluginListFolder::lineColour)));
        EXPECT_GE (ui::strongestContrast (image, { 23, 0, 120, 21 }, juce::Colour (selected ? Tree::PluginListFolder::selectedRowColour : Tree::PluginListFolder::rowColour)), 4.5);
    }

    // A selected text row: its name reads on the selection colour.
    fixture.search ("gain");
    ui::pumpMessages (100);
    auto* row = dynamic_cast<Tree::PluginListItem*> (fixture.tree->getRootItem()->getSubItem (0));
    ASSERT_NE (row, nullptr);
    ASSERT_TRUE (row->isSelected());
    EXPECT_EQ (row->getItemHeight(), 20);
    const auto listImage = ui::paintComponent (*fixture.tree);
    EXPECT_GE (ui::strongestContrast (listImage, { 5, 2, 150, 16 }, UiColours::selection), 4.5);

    // Thumbnails by name: one grid of every plug-in, then the empty row.
    fixture.tree->setThumbnailView (true);
    fixture.tree->setSortType (2);
    ASSERT_TRUE (ui::pumpUntil ([&] {
        auto* last = dynamic_cast<Tree::ThumbnailListItem*> (fixture.tree->getRootItem()->getSubItem (1));
        return last != nullptr && last->getGrid() != nullptr && last->getItemHeight() == 120;
    }));
    auto* all = dynamic_cast<Tree::ThumbnailListItem*> (fixture.tree->getRootItem()->getSubItem (0));
    ASSERT_NE (all, nullptr);
    ASSERT_NE (all->getGrid(), nullptr);
    auto* grid = all->getGrid();
    EXPECT_EQ (grid->getNumCells(), allTypes().size());
    EXPECT_EQ (grid->getCell (0)->getBounds().getWidth(), 120);
    EXPECT_EQ (grid->getCell (0)->getBounds().getHeight(), 120);
    const auto columns = grid->getWidth() / 120;
    EXPECT_EQ (all->getItemHeight(), (grid->getNumCells() + columns - 1) / columns * 120);
    ui::saveImage (ui::paintComponent (*fixture.tree), "plugin-list-thumbnails.png");
}

// A tile click ends the call-out box with 1 and leaves a copy of its plug-in
// that outlives the grids of the next rebuild; it also wins over a selected
// folder row.
TEST (PluginListTree, ATileClickIsKeptAcrossARebuild)
{
    KS_REQUIRE_DISPLAY();
    TreeFixture fixture;
    fixture.tree->setThumbnailView (true);
    fixture.tree->setSortType (1);
    auto* folder = fixture.tree->getRootItem()->getSubItem (0);
    folder->setOpen (true);
    folder->setSelected (true, true);

    PluginGrid* grid = nullptr;
    ASSERT_TRUE (ui::pumpUntil ([&] {
        auto* row = dynamic_cast<Tree::ThumbnailListItem*> (folder->getSubItem (0));
        grid = row != nullptr ? row->getGrid() : nullptr;
        return grid != nullptr && grid->getNumCells() > 0;
    }));
    const auto expected = grid->getCell (0)->getDescription().descriptiveName;

    juce::CallOutBox box (*fixture.tree, { 300, 300, 10, 10 }, nullptr);
    ui::whenModal ([&] (juce::Component& modal)
    {
        ui::pumpMessages (100);
        const auto at = ui::screenCentreOf (*grid->getCell (0));
        ui::clickAt (at.x, at.y);
        pickertest::expectClosed (modal);
    });
    EXPECT_EQ (box.runModalLoop(), 1);
    ASSERT_TRUE (fixture.tree->hasChosenPlugin());
    EXPECT_EQ (fixture.tree->getChosenPlugin()->descriptiveName, expected);

    fixture.tree->rebuildTree ({});
    ASSERT_NE (fixture.tree->getChosenPlugin(), nullptr);
    EXPECT_EQ (fixture.tree->getChosenPlugin()->descriptiveName, expected);

    fixture.tree->clearChoice();
    EXPECT_FALSE (fixture.tree->hasChosenPlugin());
}
