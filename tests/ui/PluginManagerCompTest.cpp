/*
 * Drives a real plug-in manager window over six prepared rows and checks what its table shows, how
 * it paints and what its actions leave behind. The fixture puts plug-ins and a crash entry into
 * the manager's known list in memory, writes the failed entries to the list file, and then
 * rebuilds the table so that it takes in both. Tests find a row by its name just before using it,
 * because a sort or rebuild can move it. They select rows, call the window's action and then
 * compare the table with the stored files, with the manager's answers or with the names a
 * separately built picker list offers.
 */
#include "PluginManagerWindowRig.h"

#include "storage/SafeXmlFile.h"
#include "ui/plugins/PluginListTree.h"
#include "support/UiTestHarness.h"
#include "ui/toolkit/looks/KestrumLook.h"
#include "ui/toolkit/looks/UiColours.h"

#include <algorithm>
#include <utility>

// The plug-in manager window's table and the actions on its rows, on a known
// list, crash entries and a failed list of the test's own.

namespace
{
// The unique ids come from the name's hash, so entries with different names get their own identity
// in the known list. The two channel counts are what the table later joins into "2/2".
juce::PluginDescription makeType (const juce::String& name, const juce::String& file, const juce::String& vendor = "Kestrum Tests")
{
    juce::PluginDescription type;
    type.name = type.descriptiveName = name;
    type.pluginFormatName = "VST3";
    type.fileOrIdentifier = file;
    type.manufacturerName = vendor;
    type.category = "Fx";
    type.version = "1.0.0";
    type.numInputChannels = 2;
    type.numOutputChannels = 2;
    type.uniqueId = type.deprecatedUid = name.hashCode();
    return type;
}

// The plug-ins the picker's list offers for a search, in list form.
juce::StringArray namesInPicker (DataModule& model, const juce::String& search)
{
    // Each call builds its own tree, so the result reflects the hidden plug-ins at that moment.
    // Thumbnails are turned off because the walk collects text rows only; plug-ins inside a grid
    // row would be missed.
    PluginListTree tree (&model, *model.getPluginManager());
    tree.setThumbnailView (false);
    tree.rebuildTree (search);

    juce::StringArray names;
    std::function<void (juce::TreeViewItem&)> walk = [&] (juce::TreeViewItem& item)
    {
        for (int i = 0; i < item.getNumSubItems(); ++i)
        {
            if (auto* row = dynamic_cast<PluginListTree::PluginListItem*> (item.getSubItem (i)))
                names.add (row->getDescription().descriptiveName);

            walk (*item.getSubItem (i));
        }
    };

    walk (*tree.getRootItem());
    return names;
}

class PluginManagerCompTest : public PluginManagerWindowRig
{
protected:
    void SetUp() override
    {
        // The rig's set-up has to run first: it creates the model that manager() dereferences and
        // the window that is rebuilt below.
        PluginManagerWindowRig::SetUp();

        auto& known = manager().getKnownPlugins();
        // The lower-case "alpha Amp" is added after "Delta Delay", so neither insertion order nor
        // a case-sensitive sort, which puts capitals first, would give the expected table.
        known.addType (makeType ("Delta Delay", "/opt/plugins/Delta.vst3", "Echo Works"));
        known.addType (makeType ("alpha Amp", "/opt/plugins/Alpha.vst3", "Zed Audio"));
        known.addToBlacklist ("/opt/plugins/Crasher.vst3");

        failed = std::make_unique<juce::XmlElement> ("FailedPluginList");

        // Charlie stands before Bravo on purpose: file positions 0, 1, 2 become Bravo, Charlie,
        // Echo once sorted, so a position in the table cannot pass for a position in the file.
        for (const auto* name : { "Charlie", "Bravo", "Echo" })
        {
            auto* entry = failed->createNewChildElement ("PLUGIN");
            entry->setAttribute ("name", name);
            entry->setAttribute ("file", juce::String ("/opt/broken/") + name + ".vst3");
        }

        // The known list written here is empty; the two good plug-ins and the crash entry exist
        // only in the manager's memory. The window was created before any of these entries, hence
        // the explicit rebuild.
        writeListFile (juce::KnownPluginList(), failed.get());
        window->rebuildTable();
    }

    // Gives -1 for a name that is not in the table, and an index that holds only until the next
    // sort or rebuild.
    int rowNamed (const juce::String& name) const { return column ("descriptiveName").indexOf (name); }

    juce::StringArray failedNamesInFile() const
    {
        juce::StringArray names;

        // Reads the stored file and not the window's rows, so a removal that only changed the
        // table would be noticed. Without a failed list the result is empty.
        if (auto list = PluginListFile::readFailedList (*manager().openPluginListFile()))
            for (auto* child : list->getChildIterator())
                names.add (child->getStringAttribute ("name"));

        return names;
    }

    std::unique_ptr<juce::XmlElement> failed;
};
} // namespace

TEST_F (PluginManagerCompTest, RowsShowEachListWithItsStatusAndCells)
{
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (0, 0, 900, 800));
    window->resized();
    EXPECT_EQ (window->getTable().getBounds(), juce::Rectangle<int> (4, 60, 892, 698));

    auto& header = window->getTable().getHeader();
    const std::pair<int, int> widths[] = { { 1, 250 }, { 2, 75 }, { 3, 100 }, { 4, 90 }, { 5, 170 }, { 6, 60 }, { 7, 100 } };

    for (const auto& [id, width] : widths)
        EXPECT_EQ (header.getColumnWidth (id), width) << "column " << id;

    // Sorted by name, ignoring case, on the first build.
    EXPECT_EQ (column ("descriptiveName"),
               juce::StringArray ({ "alpha Amp", "Bravo", "Charlie", "Crasher.vst3", "Delta Delay", "Echo" }));

    struct Expected
    {
        const char* name;
        juce::StringArray cells; // columns 1 to 7
    };

    const Expected expected[] = {
        { "Delta Delay", { "Delta Delay", "OK", "Fx", "2/2", "Echo Works", "VST3", "1.0.0" } },
        { "Bravo", { "Bravo", "Failed", "", "0/0", "", "", "" } },
        { "Crasher.vst3", { "Crasher.vst3", "Crashed", "", "0/0", "", "", "" } },
    };

    for (const auto& e : expected)
    {
        // A missing row ends the test here, before -1 can be used as a row number.
        const auto row = rowNamed (e.name);
        ASSERT_GE (row, 0) << e.name;

        for (int columnId = 1; columnId <= 7; ++columnId)
            EXPECT_EQ (window->getCellText (row, columnId), e.cells[columnId - 1]) << e.name << ", column " << columnId;
    }

    // The whole path of a crash or failed entry stands over its name.
    EXPECT_EQ (window->getCellTooltip (rowNamed ("Crasher.vst3"), 1), "/opt/plugins/Crasher.vst3");
    EXPECT_EQ (window->getCellTooltip (rowNamed ("Bravo"), 1), "/opt/broken/Bravo.vst3");
    EXPECT_EQ (window->getCellTooltip (rowNamed ("Delta Delay"), 1), "");
}

TEST_F (PluginManagerCompTest, CellsPaintInTheirStatusColoursAndStayReadable)
{
    // The look is local while the window belongs to the fixture and lives longer, so it must be
    // detached again before this test returns.
    KestrumLook look;
    window->setLookAndFeel (&look);

    auto& table = window->getTable();
    const auto selectedRow = rowNamed ("Delta Delay");
    table.selectRow (selectedRow);

    const auto hiddenRow = rowNamed ("alpha Amp");
    // Sets the property on the row itself and leaves the manager's hidden list alone. A rebuild
    // before the screenshot would read the row anew and could lose it.
    window->getRows().getChild (hiddenRow).setProperty ("Hidden", true, nullptr);

    const auto image = ui::paintComponent (*window);
    ui::saveImage (image, "plugin-manager-rows.png");
    window->setLookAndFeel (nullptr);

    const auto cellArea = [&] (int row, int columnId)
    {
        // Row positions are relative to the table and column positions to its header, while the
        // screenshot covers the whole window, so the table's offset is added. With the table at x
        // 4, the Status column behind the 250 px name column starts at x 254.
        auto area = table.getRowPosition (row, true);
        const auto x = table.getHeader().getColumnPosition (table.getHeader().getIndexOfColumnId (columnId, true));
        return area.withX (x.getX()).withWidth (x.getWidth()).translated (table.getX(), table.getY());
    };

    const auto countColour = [&] (juce::Rectangle<int> area, juce::Colour colour)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            count += ui::countInRow (image, y, area.getX(), area.getRight(), colour, 8);

        return count;
    };

    const juce::Colour crashed (0xfff300ff), failedColour (0xffff097a);
    const auto crashedName = cellArea (rowNamed ("Crasher.vst3"), 1);
    const auto failedName = cellArea (rowNamed ("Bravo"), 1);

    EXPECT_GT (countColour (crashedName, crashed), 10);
    EXPECT_GT (countColour (failedName, failedColour), 10);
    EXPECT_EQ (countColour (failedName, crashed), 0);
    EXPECT_GT (countColour (cellArea (selectedRow, 1), UiColours::black), 10) << "selected rows have black text";
    EXPECT_EQ (countColour (cellArea (rowNamed ("Echo"), 1), UiColours::white), 0) << "failed text is never white";

    // A hidden row: the translucent grey over the row's own background,
    // sampled at the right end of the Status cell, away from its text.
    const auto status = cellArea (hiddenRow, 2);
    // Half-transparent 0x55 over 0x21 gives about 59 for red and green, and over 0x25 about 61 for
    // blue; the last argument leaves room for rounding.
    EXPECT_TRUE (ui::pixelIs (image, status.getRight() - 3, status.getCentreY(),
                              juce::Colour (0xff212125).overlaidWith (juce::Colour (0x80555555)), 3));
    EXPECT_EQ (window->getCellText (hiddenRow, 2), "Hidden");

    // Every status colour reads on what it is drawn on.
    EXPECT_GE (ui::strongestContrast (image, failedName, image.getPixelAt (failedName.getRight() - 2, failedName.getY() + 2)), 4.5);
    EXPECT_GE (ui::strongestContrast (image, crashedName, image.getPixelAt (crashedName.getRight() - 2, crashedName.getY() + 2)), 4.5);
    EXPECT_GE (ui::strongestContrast (image, cellArea (hiddenRow, 1), image.getPixelAt (status.getRight() - 3, status.getCentreY())), 4.5);
}

TEST_F (PluginManagerCompTest, RemovingTwoSelectedFailedRowsSortedByNameRemovesExactlyThose)
{
    // Sorted by name the failed rows stand in another order than in the
    // file: Bravo (1), Charlie (0), Echo (2).
    auto& table = window->getTable();
    table.selectRow (rowNamed ("Charlie"));
    // The last argument keeps the earlier selection, so both rows are selected. They are table
    // rows 2 and 5 but file entries 0 and 2, and once entry 0 is gone Echo moves to 1, so removing
    // by table row or by an outdated index would hit the wrong entry.
    table.selectRow (rowNamed ("Echo"), false, false);

    window->removeSelectedPlugins();

    EXPECT_EQ (failedNamesInFile(), juce::StringArray ({ "Bravo" }));
    // The four rows left are alpha Amp, Bravo, Crasher.vst3 and Delta Delay, in that order.
    EXPECT_EQ (column ("status").joinIntoString (","), "OK,Failed,Crashed,OK");
}

TEST_F (PluginManagerCompTest, HideShowWritesTheHiddenListThatThePickerReads)
{
    const auto type = *manager().getKnownPlugins().getTypeForFile ("/opt/plugins/Delta.vst3");
    auto& table = window->getTable();

    // Shows that the picker offers the plug-in beforehand, so its absence later is due to hiding.
    ASSERT_EQ (namesInPicker (*model, "D"), juce::StringArray ({ "Delta Delay" }));
    table.selectRow (rowNamed ("Delta Delay"));
    window->hideShowSelectedPlugins();

    juce::String error;
    // Read before any messages are pumped, so the file must already be written when the hide call
    // returns.
    const auto written = SafeXmlFile::readValueTree (getSettingsFolderFile ("HiddenPlugins.xml"), error);
    ASSERT_TRUE (written.hasType ("HiddenPlugins")) << error;
    ASSERT_EQ (written.getNumChildren(), 1);
    EXPECT_TRUE (written.getChild (0).hasType ("plugin"));
    EXPECT_EQ (written.getChild (0)["plugid"].toString(), "/opt/plugins/Delta.vst3");
    EXPECT_TRUE (manager().isPluginHidden (type));

    ui::pumpMessages (50);
    // Looked up again after the pumped messages, because the table has been rebuilt since the
    // selection was made.
    const auto row = rowNamed ("Delta Delay");
    EXPECT_EQ (window->getCellText (row, 2), "Hidden") << "rebuilt from the hidden list";
    EXPECT_TRUE (namesInPicker (*model, "D").isEmpty()) << "the picker drops a hidden plug-in";

    table.selectRow (row);
    window->hideShowSelectedPlugins();
    EXPECT_FALSE (manager().isPluginHidden (type));
    EXPECT_EQ (namesInPicker (*model, "D"), juce::StringArray ({ "Delta Delay" }));
}

TEST_F (PluginManagerCompTest, OpenPluginFolderHandsTheFolderOverAsOneArgument)
{
    const auto base = juce::File::createTempFile ("open");
    // Passed through a shell, this name would run "touch x", and unquoted it would split at the
    // space. Handed over as one plain argument it stays a folder name.
    const auto folder = base.getChildFile ("$(touch x)");
    const auto bundle = folder.getChildFile ("Odd.vst3");
    ASSERT_TRUE (bundle.createDirectory());

    // The opener: records its arguments, one per line.
    const auto record = base.getChildFile ("opened.txt");
    const auto opener = base.getChildFile ("opener");
    // The script writes its argument count first, so a path split in two would show as 2. The
    // explicit "\n" line ending matters: a carriage return after "#!/bin/sh" would become part of
    // the interpreter's name.
    opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.getFullPathName() + "'\n", false, false, "\n");
    opener.setExecutePermission (true);
    window->setFolderOpener (opener.getFullPathName());

    manager().getKnownPlugins().addType (makeType ("Aardvark", bundle.getFullPathName()));
    window->rebuildTable();

    auto& table = window->getTable();
    table.selectRow (rowNamed ("Aardvark"));
    ASSERT_TRUE (window->canOpenPluginFolder());

    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    // Makes a stray "touch x" leave its file in the temporary folder, where the check below looks
    // for it. The old working folder is restored before this one is deleted.
    ASSERT_TRUE (base.setAsCurrentWorkingDirectory());
    window->openPluginFolder();
    ASSERT_TRUE (ui::pumpUntil ([&] { return record.loadFileAsString().endsWithChar ('\n'); }));
    workingFolder.setAsCurrentWorkingDirectory();

    EXPECT_EQ (record.loadFileAsString(), "1\n" + folder.getFullPathName() + "\n");
    EXPECT_FALSE (base.getChildFile ("x").exists()) << "the folder's name was run as a command";

    // A failed or crashed row selected below it turns the item off, even
    // with an openable row before it.
    table.selectRow (rowNamed ("Bravo"), false, false);
    EXPECT_FALSE (window->canOpenPluginFolder());

    base.deleteRecursively();
}

TEST_F (PluginManagerCompTest, OnlyNameCategoryVendorAndFormatSortAndNameTwiceSortsDescending)
{
    KS_REQUIRE_DISPLAY();
    ui::TestWindow shown (*window);
    auto& header = window->getTable().getHeader();

    const auto clickColumn = [&] (int columnId)
    {
        const auto area = header.getColumnPosition (header.getIndexOfColumnId (columnId, true));
        // The click takes screen coordinates, so the header position is converted at each click.
        const auto point = header.localPointToGlobal (area.getCentre());
        ui::clickAt (point.x, point.y);
        ui::pumpMessages (150);
    };

    const auto names = [this] { return column ("descriptiveName"); };
    const auto ascending = names();

    clickColumn (1);
    EXPECT_EQ (names(), ascending);
    clickColumn (1);
    auto descending = ascending;
    // A plain reversal is the exact descending order because all six names differ; equal names
    // could keep their order among themselves.
    std::reverse (descending.begin(), descending.end());
    EXPECT_EQ (names(), descending);

    // Compared against the descending order, so a click that fell back to the default ascending
    // order would fail as well.
    for (const auto unsortable : { 2, 4, 7 })
    {
        clickColumn (unsortable);
        EXPECT_EQ (names(), descending) << "column " << unsortable << " sorted the rows";
    }

    clickColumn (5);
    // Checks the vendor and not a name, since the three failed rows and the crashed one all share
    // the empty vendor.
    EXPECT_EQ (column ("manufacturerName")[0], "") << "failed rows have no vendor and come first";
}
