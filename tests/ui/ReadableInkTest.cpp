/*
 * Paints toolkit components into images and measures how strongly the pixels in chosen rectangles
 * contrast with the colour expected behind them. Looked puts a component and its children under
 * the program's look, and two small subclasses make the trees usable here. The tree tests keep a
 * fixed order: fill, select, size, pump messages so that the rows get their positions, then paint
 * and measure. The background given to a measurement has to match the painted state, such as
 * selected or toggled on, or the ratio says nothing about what a user sees.
 */
#include "../support/UiTestHarness.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "engine/AudioCore.h"
#include "project/DataModule.h"
#include "resources/Icons.h"
#include "support/TestPlugins.h"
#include "ui/toolkit/LoadedProcessorsTree.h"
#include "ui/toolkit/TableEditLabel.h"
#include "ui/toolkit/buttons/IconButton.h"
#include "ui/toolkit/lists/FolderItem.h"
#include "ui/toolkit/lists/FolderTree.h"
#include "ui/toolkit/lists/FolderTreeItem.h"
#include "ui/toolkit/looks/KestrumLook.h"
#include "ui/toolkit/looks/ReadableInk.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

// Every text and symbol of the toolkit stands out from what it is drawn on by
// at least 4.5:1, measured on the pixels painted under the program's look.
namespace
{
constexpr double readable = 4.5;

// Gives each processor the same plain row item, whatever processor is passed in, as only the
// drawing of the rows is tested.
struct ProcessorRows : public LoadedProcessorsTree
{
    explicit ProcessorRows (DataModule& data) : LoadedProcessorsTree ("Processors", data) {}

    std::unique_ptr<ProcessorTreeViewItem> createItem (std::shared_ptr<KsProcessorBase>) override
    {
        return std::make_unique<ProcessorTreeViewItem>();
    }
};

struct Folders : public FolderTree
{
    Folders() { setRootItem (&root); }
    // The tree keeps a bare pointer to the root, and the root, a member, is destroyed before the
    // base class. Detaching it here keeps the base destructor from reaching a dead item.
    ~Folders() override { setRootItem (nullptr); }
    void addNewFolder (const juce::String& n) override { root.createNewFolder (n); }
    void deleteFolder (FolderItem*, bool) override {}
    FolderItem root { "root" };
};

// A component and the look it is painted with, as a window shows it.
template <typename Content>
struct Looked
{
    template <typename... Args>
    explicit Looked (Args&&... args) : content (std::forward<Args> (args)...)
    {
        content.setLookAndFeel (&look);
    }

    // Detaches the look while both members are still alive, since a JUCE look must not be
    // destroyed while a component uses it.
    ~Looked() { content.setLookAndFeel (nullptr); }

    // Declared before the content so that it is built first and destroyed last; keep this order.
    KestrumLook look;
    Content content;
};
} // namespace

TEST (ReadableInk, ProcessorTreeNamesAndMarksStandOutOnTheirRows)
{
    DataModule::Ptr data { new DataModule (false) };
    data->getPluginManager()->getKnownPlugins().addType (testplugins::describe (testplugins::Kind::gain));
    auto& chains = *data->getAudioCore()->getChainManager();
    // Answers yes to the chain manager's questions, so that none waits for a user.
    chains.askYesNo = [] (const juce::String&, const juce::String&) { return true; };

    {
        // The tree is built before "Drums" exists, so the rows checked below have to come from
        // updates after its construction. Its scope ends before the chains are removed at the end
        // of the test.
        Looked<ProcessorRows> tree (*data);
        auto drums = chains.createChain ("Drums");

        for (const auto* name : { "Kick", "Snare" })
        {
            std::shared_ptr<PluginContainer> plugin;
            data->addPlugin (plugin, testplugins::describe (testplugins::Kind::gain), 0, false, drums.get());
            ASSERT_NE (plugin, nullptr);
            plugin->setName (name, false);
            drums->insertPlugin (plugin, -1);
        }

        auto& root = tree.content.getRootProcessorItem();
        ASSERT_EQ (root.getNumSubItems(), 1);
        auto& chainRow = *root.getSubItem (0);
        ASSERT_EQ (chainRow.getNumSubItems(), 2);
        // Selecting "Kick" alone puts both cases in one picture: one row on the selection colour,
        // the chain and "Snare" on the tree's own background.
        chainRow.getSubItem (0)->setSelected (true, true);
        tree.content.setSize (220, 100);
        ui::pumpMessages (50); // the tree lays its rows out asynchronously
        const auto image = ui::paintComponent (tree.content);
        ui::saveImage (image, "processor-tree.png");

        const auto treeBackground = tree.look.findColour (juce::TreeView::backgroundColourId);

        for (auto* row : { &chainRow, chainRow.getSubItem (0), chainRow.getSubItem (1) })
        {
            // With true the position is relative to the tree's top left corner, which is also the
            // origin of the painted image, so it serves as an image rectangle unchanged.
            const auto area = row->getItemPosition (true);
            const auto background = row->isSelected() ? UiColours::selection : treeBackground;
            EXPECT_GE (ui::strongestContrast (image, area, background), readable)
                << "row at y " << area.getY() << (row->isSelected() ? " (selected)" : "");
        }

        // The chain's open mark, left of its name.
        const auto chainArea = chainRow.getItemPosition (true);
        // The strip runs from the tree's left edge to where the row's item begins: an item
        // starting at x 24 would give columns 0 to 23.
        EXPECT_GE (ui::strongestContrast (image, chainArea.withX (0).withWidth (chainArea.getX()), treeBackground), readable)
            << "open mark";
    }

    chains.removeAllChains();
}

TEST (ReadableInk, FolderNamesAndMarksStandOutAndLongNamesEndInsideTheRow)
{
    Looked<Folders> tree;
    auto* drums = tree.content.root.addSubFolder ("Drums");
    auto* keys = tree.content.root.addSubFolder ("Keys");
    // Far wider than the 200 pixels of the tree, so the name has to be cut.
    auto* longName = tree.content.root.addSubFolder ("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    drums->addSubFolder ("Kicks");
    drums->setOpen (true);
    drums->setSelected (true, true);
    tree.content.setSize (200, 100);
    ui::pumpMessages (50); // the tree lays its rows out asynchronously
    const auto image = ui::paintComponent (tree.content);
    ui::saveImage (image, "folder-tree.png");

    for (auto* folder : { drums, keys, longName })
    {
        const auto row = folder->getItemPosition (true);
        const auto background = folder->isSelected() ? UiColours::selection : UiColours::itemBackground;
        // The mark is looked for in the row's first 20 columns and the name from column 23 on, so
        // a readable mark can't make up for a faint name, or the other way round.
        EXPECT_GE (ui::strongestContrast (image, row.withWidth (20), background), readable) << folder->name << ": mark";
        EXPECT_GE (ui::strongestContrast (image, row.withTrimmedLeft (23), background), readable) << folder->name;
    }

    // The name is cut with an ellipsis that ends before the row's edge.
    const auto row = longName->getItemPosition (true);
    const auto edge = row.getRight();
    // With the row's edge at 200, columns 198 and 199 must stay almost plain background, while
    // columns 140 to 197 must hold readable ink. The second check keeps a name that ends much too
    // early from passing.
    EXPECT_LT (ui::strongestContrast (image, { edge - 2, row.getY(), 2, row.getHeight() }, UiColours::itemBackground), 1.5);
    EXPECT_GE (ui::strongestContrast (image, { edge - 60, row.getY(), 58, row.getHeight() }, UiColours::itemBackground), readable);
}

// The icons are white drawings; on the green "on" colour, the pink attention
// colour and the other backgrounds owners give, they take a readable ink.
TEST (ReadableInk, IconsStandOutOnEveryButtonBackground)
{
    juce::Array<juce::Image> pictures;

    for (const auto background : { juce::Colour (0xff6f798a), UiColours::toggleOn, UiColours::attention,
                                   juce::Colour (0xff535353), UiColours::buttonOn })
    {
        for (const bool on : { false, true })
        {
            // The button gets its look from this parent. Declared first, the parent also outlives
            // the button.
            Looked<juce::Component> parent;
            parent.content.setSize (40, 40);
            IconButton button ("power", "Power");
            parent.content.addAndMakeVisible (button);
            button.setBounds (0, 0, 24, 24);
            auto icon = Icons::create ("power");
            button.setImages (icon.get(), nullptr, nullptr);
            // The background goes to the colour id of the state under test, so the toggle state
            // set next has to agree with it.
            button.setColour (on ? IconButton::backgroundOnColourId : IconButton::backgroundColourId, background);
            button.setToggleState (on, juce::dontSendNotification);

            const auto image = ui::paintComponent (button);
            pictures.add (image);
            // Taking 3 pixels off each side leaves the middle 18 by 18 of 24 by 24, so an edge
            // drawn around the button can't pass for the icon.
            EXPECT_GE (ui::strongestContrast (image, image.getBounds().reduced (3), background), readable)
                << background.toDisplayString (false) << (on ? " on" : " off");
        }
    }

    ui::saveImage (ui::sideBySide (pictures, UiColours::panelBackground), "icon-buttons.png");
}

TEST (ReadableInk, ATableCellBeingEditedShowsReadableText)
{
    Looked<juce::Component> cell;
    cell.content.setSize (140, 24);
    tableEditLabel label;
    cell.content.addAndMakeVisible (label);
    label.setBounds (0, 0, 140, 24);
    label.setText ("Input 12 (left)", juce::dontSendNotification);
    // The text editor exists only while the label is being edited, so it has to be opened before
    // it can be fetched and checked.
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);

    const auto editing = cell.look.findColour (juce::Label::backgroundWhenEditingColourId);

    // Plain text on the editing background, then all of it highlighted.
    editor->setHighlightedRegion ({});
    EXPECT_GE (ui::strongestContrast (ui::paintComponent (label), label.getLocalBounds().reduced (3), editing), readable);

    editor->selectAll();
    // Selected text lies on the highlight, so the contrast is now measured against that colour
    // instead of the editing background.
    const auto highlight = editor->findColour (juce::TextEditor::highlightColourId);
    EXPECT_GE (ui::strongestContrast (ui::paintComponent (label), label.getLocalBounds().reduced (3), highlight), readable);
}

// The text runs across the green bar and the dark trough: each part of it is
// readable on the part it lies on, and on the striped bar.
TEST (ReadableInk, ProgressTextStandsOutOnTheBarAndTheTrough)
{
    const juce::Colour trough (0xff202020);

    for (const double progress : { 0.5, -1.0 })
    {
        // The progress bar keeps a reference to this variable, so it needs a name of its own and
        // has to outlive the bar.
        double value = progress;
        Looked<juce::ProgressBar> bar (value);
        bar.content.setTextToDisplay ("Loading chain 12 of 64");
        bar.content.setSize (300, 24);
        const auto image = ui::paintComponent (bar.content);

        if (progress > 0.0)
        {
            // At 0.5 the bar ends at x 150 of 300. The two areas cover columns 2 to 147 and 152 to
            // 297, leaving out the border between the colours, where the wrong background would be
            // measured.
            EXPECT_GE (ui::strongestContrast (image, { 2, 2, 146, 20 }, UiColours::accent), readable) << "on the bar";
            EXPECT_GE (ui::strongestContrast (image, { 152, 2, 146, 20 }, trough), readable) << "on the trough";
        }
        else
        {
            // A progress below zero makes JUCE draw the striped bar of unknown length, so there is
            // no trough and the whole width is measured against the darker accent.
            EXPECT_GE (ui::strongestContrast (image, { 2, 2, 296, 20 }, UiColours::accent.darker (0.4f)), readable) << "striped";
        }
    }
}
