/*
 * Shows known, crashed and failed plug-ins in one sortable table and lets the user scan, remove,
 * hide and rescan them. rebuildTable merges the sources into the value tree "rows", which painting
 * and sorting read, and each row's status tells which list its entry came from. Removals go the
 * other way: they change the source list, save it and then let the table be built again. Scans are
 * handed to a separate scanner process that owns the list file while it runs, so actions that
 * write that file are refused until it ends.
 */
#include "ui/plugins/PluginManagerComp.h"
#include "storage/SettingsWrites.h"

#include "storage/AppSettings.h"
#include "processors/plugins/PluginListFile.h"
#include "processors/plugins/PluginManager.h"
#include "ui/toolkit/lists/ListRowPainters.h"
#include "ui/toolkit/looks/UiColours.h"

#include <algorithm>
#include <functional>

namespace
{
// The id ties a column to getCellText, sortOrderChanged and compareElements, which all switch on
// it; the position in the array only sets the initial order on screen.
struct Column
{
    int id;
    const char* title;
    int width;
    bool sortable;
};

// The sortable ids 1, 3, 5 and 6 are the ones compareElements has a property for. Another sortable
// column needs a case there and a place in sortOrderChanged's test.
constexpr Column columns[] = {
    { 1, "Name", 250, true },    { 2, "Status", 75, false }, { 3, "Category", 100, true }, { 4, "IO", 90, false },
    { 5, "Vendor", 170, true },  { 6, "Format", 60, true },  { 7, "Version", 100, false },
};

const juce::Colour crashedText { 0xfff300ff };
const juce::Colour failedText { 0xffff097a };
const juce::Colour hiddenFill = juce::Colour (0xff555555).withAlpha ((juce::uint8) 0x80);

// The pink of a failed row reaches only 4.3:1 on the shared row background;
// on the window's darker ground it reads at 4.8:1.
const juce::Colour failedRowBackground = UiColours::windowBackground;

// Reduces a comparison to -1, 0 or 1, so that multiplying by the sort direction only flips the
// sign: 7 gives 1 - 0 = 1, and -3 gives 0 - 1 = -1.
int signOf (int value) noexcept
{
    return (value > 0) - (value < 0);
}
} // namespace

// A null manager is accepted here: the table is then built without rows and no listener is
// registered.
PluginManagerComp::PluginManagerComp (PluginManager* manager)
    : pluginManager (manager),
      scannerExecutable (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("PluginScannerX64")),
      listFile (PluginListFile::getDefaultFile())
{
    // The window's formats keep the plug-in manager's order (LV2 where VST2
    // once was, then VST3), so the scan menu's ids stay 10 and 11.
    formatManager.addFormat (new juce::LV2PluginFormat());
    formatManager.addFormat (new juce::VST3PluginFormat());

    table = std::make_unique<juce::TableListBox> (juce::String(), this);
    addColumns();
    table->setMultipleSelectionEnabled (true);
    addAndMakeVisible (*table);

    addAndMakeVisible (buttonGrid);

    closeButton = std::make_unique<juce::TextButton> ("okbutton");
    closeButton->setButtonText (TRANS ("Close"));
    closeButton->addListener (this);
    addAndMakeVisible (*closeButton);

    scanButton = std::make_unique<juce::TextButton> ("scanButton");
    scanButton->setButtonText (TRANS ("Look for new Plugins"));
    scanButton->addListener (this);
    buttonGrid.addAndMakeVisible (*scanButton);

    optionsButton = std::make_unique<juce::TextButton> ("optionsButton");
    optionsButton->setButtonText (TRANS ("Options"));
    optionsButton->addListener (this);
    buttonGrid.addAndMakeVisible (*optionsButton);

    progressLine.setColour (juce::Label::textColourId, UiColours::white);
    progressLine.setFont (juce::Font (15.0f));
    progressLine.setMinimumHorizontalScale (1.0f);
    // addChildComponent adds without showing, so the progress bar and its text stay hidden until
    // something makes them visible.
    addChildComponent (progressBar);
    addChildComponent (progressLine);

    // Two lines beside the buttons, for the folders' names.
    scanOutcome.setColour (juce::Label::textColourId, UiColours::white);
    scanOutcome.setFont (juce::Font (15.0f));
    scanOutcome.setMinimumHorizontalScale (1.0f);
    scanOutcome.setJustificationType (juce::Justification::centredLeft);
    addChildComponent (scanOutcome);

    // The box is asynchronous: the call returns at once, and whoever raises an alert must not
    // count on it having been read.
    showAlert = [] (const juce::String& title, const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message); };

    // This calls resized straight away, which uses the table and the close button without a check,
    // so both must exist by now.
    setSize (900, 800);

    if (pluginManager != nullptr)
        pluginManager->getKnownPlugins().addChangeListener (this);

    rebuildTable();
}

PluginManagerComp::~PluginManagerComp()
{
    // A running scanner is left to finish: its results are in the list file
    // the next time the known list is read.
    stopTimer();

    if (pluginManager != nullptr)
        pluginManager->getKnownPlugins().removeChangeListener (this);

    // The table holds this object as its model, so it is deleted while the rows it may ask for
    // still exist.
    table.reset();
}

// The dialog owns the component and deletes itself when its modal state ends. The returned pointer
// is not the caller's to delete and dangles once the dialog has closed.
juce::DialogWindow* PluginManagerComp::showDialog (PluginManager* manager, juce::Component* centreAround)
{
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (new PluginManagerComp (manager));
    options.dialogTitle = TRANS ("Plugin Manager");
    options.dialogBackgroundColour = UiColours::dialogBackground;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;
    options.componentToCentreAround = centreAround;
    return options.launchAsync();
}

void PluginManagerComp::addColumns()
{
    using Header = juce::TableHeaderComponent;
    const int shared = Header::visible | Header::resizable | Header::draggable | Header::appearsOnColumnMenu;

    for (const auto& column : columns)
        table->getHeader().addColumn (TRANS (column.title), column.id, column.width, 50, 400,
                                      shared | (column.sortable ? Header::sortable : 0));
}

//==============================================================================
int PluginManagerComp::getNumRows()
{
    return rows.getNumChildren();
}

void PluginManagerComp::paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected)
{
    paintListRowBackground (g, width, height, rowIsSelected);

    if (! rowIsSelected && rows.getChild (rowNumber)["status"].toString() == statusFailed)
    {
        g.setColour (failedRowBackground);
        // The last pixel line is left as the shared background painted it.
        g.fillRect (0, 0, width, height - 1);
    }
}

void PluginManagerComp::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected)
{
    const auto row = rows.getChild (rowNumber);

    if (! row.isValid())
        return;

    if (rowIsSelected)
        g.fillAll (UiColours::selection);

    const bool hidden = row["Hidden"];

    // The hidden fill is about half transparent and goes over the selection, so a row that is both
    // selected and hidden shows both.
    if (hidden)
        g.fillAll (hiddenFill);

    const auto text = getCellText (rowNumber, columnId);

    auto colour = UiColours::white;
    const auto status = row["status"].toString();

    if (status == statusCrashed)
        colour = crashedText;

    if (status == statusFailed)
        colour = failedText;

    // Checked last so that it wins: on the selection colour the text is black, whatever the
    // status.
    if (rowIsSelected)
        colour = UiColours::black;

    g.setColour (colour);
    // Font size and baseline both follow the row height: a height of 20 gives a 14-pixel font with
    // its baseline at y 14. The text keeps 8 pixels free on either side, so a 250-pixel column has
    // 234 for it, and longer text ends in an ellipsis.
    g.setFont (juce::Font (0.7f * (float) height, rowIsSelected ? juce::Font::bold : juce::Font::plain));

    juce::GlyphArrangement line;
    line.addCurtailedLineOfText (g.getCurrentFont(), text, 8.0f, 0.7f * (float) height, (float) (width - 16), true);
    line.draw (g);
}

juce::String PluginManagerComp::getCellText (int rowNumber, int columnId) const
{
    const auto row = rows.getChild (rowNumber);

    switch (columnId)
    {
        case 1: return row["descriptiveName"].toString();
        // Hiding replaces only the text shown. The row's status property keeps its value, so
        // removal, rescanning and the colours still see the real one.
        case 2: return (bool) row["Hidden"] ? statusHidden : row["status"].toString();
        case 3: return row["category"].toString();
        // Crashed and failed rows carry no channel counts; the missing properties convert to 0 and
        // the cell reads "0/0".
        case 4: return juce::String ((int) row["numInputChannels"]) + "/" + juce::String ((int) row["numOutputChannels"]);
        case 5: return row["manufacturerName"].toString();
        case 6: return row["pluginFormatName"].toString();
        case 7: return row["version"].toString();
        default: return {};
    }
}

// Only the name cell of a row that is not in order has a tooltip. A failed row gives its file;
// crashed and scanning rows give the whole list entry, of which the cell shows just a short name.
juce::String PluginManagerComp::getCellTooltip (int rowNumber, int columnId)
{
    const auto row = rows.getChild (rowNumber);

    if (columnId != 1 || row["status"].toString() == statusOk)
        return {};

    return row["status"].toString() == statusFailed ? row["file"].toString() : row["idString"].toString();
}

// Right-clicks only. The clicked row number matters just for a rescan; the other menu items work
// on the table's selection.
void PluginManagerComp::cellClicked (int rowNumber, int /*columnId*/, const juce::MouseEvent& event)
{
    if (! event.mods.isPopupMenu())
        return;

    const auto choice = createCellMenu().show();

    if (choice != 0)
        performCellMenuItem (choice, rowNumber);
}

void PluginManagerComp::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    // Any other id, such as 0 for no column, keeps the previous sort column, while the direction
    // below is still taken over.
    if (newSortColumnId == 1 || newSortColumnId == 3 || newSortColumnId == 5 || newSortColumnId == 6)
        sortColumnId = newSortColumnId;

    sortDirection = isForwards ? 1 : -1;
    sortRows();
    table->updateContent();
    table->repaint();
}

// Comparison ignores case by upper-casing both texts. A missing property reads as empty, so
// crashed and failed rows, which have no vendor, come first when sorting forwards by vendor.
// "Zebra" against "apple" gives 1 forwards and 1 * -1 = -1 backwards.
int PluginManagerComp::compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const
{
    const char* property = nullptr;

    switch (sortColumnId)
    {
        case 1: property = "descriptiveName"; break;
        case 3: property = "category"; break;
        case 5: property = "manufacturerName"; break;
        case 6: property = "pluginFormatName"; break;
        default: return 1;
    }

    const auto a = first[property].toString().toUpperCase();
    const auto b = second[property].toString().toUpperCase();
    return signOf (a.compare (b)) * sortDirection;
}

void PluginManagerComp::sortRows()
{
    // The last argument gives up a stable order: rows that compare equal may change places at each
    // sort, so nothing may depend on their sequence.
    rows.sort (*this, nullptr, false);
}

//==============================================================================
bool PluginManagerComp::isInterestedInFileDrag (const juce::StringArray&)
{
    // The scanner owns the list file while it runs.
    return ! isScanning();
}

void PluginManagerComp::filesDropped (const juce::StringArray& files, int, int)
{
    // Checked again at the drop, as a scan may have started since the drag was accepted.
    if (isScanning() || files.isEmpty())
        return;

    juce::StringArray arguments { "childProcessMode", "scanFiles", "quitOnceScanned" };
    // Each file is an argument of its own, so spaces in a path need no quoting. The text passed to
    // beginScan is the file's name for a single file and a general phrase for several.
    arguments.addArray (files);
    beginScan (arguments, files.size() == 1 ? juce::File (files[0]).getFileName() : TRANS ("dropped files"));
}

void PluginManagerComp::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuildTable();
}

void PluginManagerComp::buttonClicked (juce::Button* button)
{
    if (button == scanButton.get())
    {
        // The same button starts and cancels: during a scan a click opens no menu but ends the
        // scan.
        if (scanner != nullptr && scanner->isRunning())
        {
            cancelScan();
            return;
        }

        const auto choice = createScanMenu().show();

        // The menu gives the format's index plus the base, so with a base of 10 the choice 11
        // means index 1, VST3. A dismissed menu gives 0 and falls below the base.
        if (choice >= scanItemIdBase)
            startScan (choice - scanItemIdBase);
    }
    else if (button == optionsButton.get())
    {
        const auto choice = createOptionsMenu().show();

        if (choice != 0)
            performOptionsMenuItem (choice);
    }
    else if (button == closeButton.get())
    {
        // Outside a dialog there is no modal state to end, and the click does nothing.
        if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
            dialog->exitModalState (1);
    }
}

void PluginManagerComp::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::dialogBackground);
    g.setColour (juce::Colour (0xff808080));
    g.drawRect (getLocalBounds(), 1);
}

void PluginManagerComp::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    // At the initial 900 by 800 the table runs from y 60 to 758 and the close button starts at y
    // 765, so the 102 pixels taken off cover the button band above and the close button below.
    table->setBounds (4, 60, width - 8, height - 102);
    closeButton->setBounds (width - 138, height - 35, 130, 32);

    buttonGrid.setCellWidth (width / 6);
    buttonGrid.setCellHeight (48);
    buttonGrid.setBounds (4, 8, width - 8, 58);

    // The progress sits in the band beside the grid's two buttons.
    const auto left = 4 + 2 * buttonGrid.getCellWidth() + 12;
    // At a width of 900 a cell is 150 wide, so left is 4 + 300 + 12 = 316 and the progress text
    // starts at 444. In a narrow window the subtraction could go below zero, hence the jmax.
    progressBar.setBounds (left, 22, 120, 18);
    progressLine.setBounds (left + 128, 16, juce::jmax (0, width - left - 128 - 12), 30);
    scanOutcome.setBounds (left, 8, juce::jmax (0, width - left - 12), 46);
}

//==============================================================================
juce::PopupMenu PluginManagerComp::createScanMenu()
{
    juce::PopupMenu menu;

    // The id carries the index in the format manager, not the position in the menu, so a format
    // that cannot scan leaves a gap and shifts no other id.
    for (int i = 0; i < formatManager.getNumFormats(); ++i)
    {
        auto* format = formatManager.getFormat (i);

        if (format->canScanForPlugins())
            menu.addItem (scanItemIdBase + i, TRANS ("Scan for new or updated ") + format->getName() + TRANS (" plug-ins"));
    }

    return menu;
}

juce::PopupMenu PluginManagerComp::createOptionsMenu()
{
    // What writes the list file waits until the scanner has ended.
    const auto idle = ! isScanning();
    const auto anySelected = table->getNumSelectedRows() > 0;

    juce::PopupMenu menu;
    menu.addItem (clearListItem, TRANS ("Clear list"), idle);
    menu.addItem (removeSelectedItem, TRANS ("Remove Selected Plugins"), idle && anySelected);
    // Allowed during a scan, because hiding writes the hidden plug-ins file and not the list file
    // the scanner owns.
    menu.addItem (hideShowItem, TRANS ("Hide/Show Selected Plugins"), anySelected);
    menu.addItem (openFolderItem, TRANS ("Open Plugin Folder"), canOpenPluginFolder());
    menu.addItem (removeMissingItem, TRANS ("Remove Missing Plugins"), idle);
    menu.addItem (clearImagesItem, TRANS ("Clear Plugin Images (Menu Thumbnails)"));
    menu.addItem (downloadImagesItem, TRANS ("Download Plugin Images"));
    return menu;
}

juce::PopupMenu PluginManagerComp::createCellMenu()
{
    const auto idle = ! isScanning();

    juce::PopupMenu menu;
    menu.addItem (cellRemoveItem, TRANS ("Remove Selected Plugins"), idle);
    menu.addItem (cellHideShowItem, TRANS ("Hide / Show Selected Plugins"));
    menu.addItem (cellOpenFolderItem, TRANS ("Open Plugin Folder"), canOpenPluginFolder());
    menu.addItem (cellRescanItem, TRANS ("Re-Scan Plugin"), idle);
    return menu;
}

// The scan state is tested again here although the menu greys out these items: the menu was built
// earlier, and the state can change while it is open.
void PluginManagerComp::performOptionsMenuItem (int itemId)
{
    switch (itemId)
    {
        case clearListItem:
            if (isScanning())
                return;

            pluginManager->getKnownPlugins().clear();
            pluginManager->getKnownPlugins().clearBlacklistedFiles();

            // Emptied but kept, so that the save below is handed an empty list and not a null
            // pointer.
            if (failedList != nullptr)
                failedList->deleteAllChildElements();

            savePluginLists();
            break;

        case removeSelectedItem:
            if (! isScanning())
                removeSelectedPlugins();
            break;

        case hideShowItem:       hideShowSelectedPlugins(); break;
        case openFolderItem:     openPluginFolder(); break;

        case removeMissingItem:
            if (! isScanning())
                pluginManager->removeMissingPlugins();
            break;

        case clearImagesItem:    pluginManager->clearPluginThumbnails(); break;
        case downloadImagesItem: downloadPluginImages(); break;
        default: break;
    }
}

void PluginManagerComp::performCellMenuItem (int itemId, int rowIndex)
{
    switch (itemId)
    {
        case cellRemoveItem:
            if (! isScanning())
                removeSelectedPlugins();
            break;

        case cellHideShowItem:   hideShowSelectedPlugins(); break;
        case cellOpenFolderItem: openPluginFolder(); break;

        case cellRescanItem:
            if (! isScanning())
                rescanPlugin (rowIndex);
            break;

        default: break;
    }
}

//==============================================================================
void PluginManagerComp::rebuildTable()
{
    rows = juce::ValueTree ("plugins");

    if (pluginManager != nullptr)
    {
        auto& known = pluginManager->getKnownPlugins();

        for (const auto& type : known.getTypes())
        {
            juce::ValueTree row ("plugin");
            row.setProperty ("descriptiveName", type.descriptiveName, nullptr);
            row.setProperty ("pluginFormatName", type.pluginFormatName, nullptr);
            row.setProperty ("manufacturerName", type.manufacturerName, nullptr);
            row.setProperty ("name", type.name, nullptr);
            row.setProperty ("status", statusOk, nullptr);
            row.setProperty ("version", type.version, nullptr);
            row.setProperty ("numOutputChannels", type.numOutputChannels, nullptr);
            row.setProperty ("numInputChannels", type.numInputChannels, nullptr);
            row.setProperty ("category", type.category, nullptr);
            row.setProperty ("fileOrIdentifier", type.fileOrIdentifier, nullptr);
            // removeRowEntry and canOpenPluginFolder find the plug-in again by this string, so it
            // must stay exactly what createIdentifierString gives.
            row.setProperty ("idString", type.createIdentifierString(), nullptr);
            row.setProperty ("Hidden", pluginManager->isPluginHidden (type), nullptr);
            rows.appendChild (row, nullptr);
        }

        // The scanner enters the plug-in it examines as a crash before it
        // touches it; while a scan is under way, that entry is being scanned.
        // Which one it is comes from the read of the file that gave the list:
        // a read of its own a moment later finds the scanner further on, and
        // would show the entry just examined as crashed.
        const auto* store = pluginManager->getPluginListFile();
        const auto examined = isScanning() && store != nullptr ? store->getValue (PluginListFile::underExaminationKey)
                                                               : juce::String();

        // A crash entry is only a path: it is named by its file, so that two
        // of one folder read apart; the whole path is the cell's tooltip.
        for (const auto& entry : known.getBlacklistedFiles())
        {
            juce::ValueTree row ("plugin");
            row.setProperty ("descriptiveName", PluginListFile::nameOfEntry (entry), nullptr);
            row.setProperty ("pluginFormatName", juce::String(), nullptr);
            row.setProperty ("name", entry, nullptr);
            // The scanning status also protects the entry: removeRowEntry has no branch for it, so
            // removing a selection that includes this row leaves it in the blacklist.
            row.setProperty ("status", entry == examined ? statusScanning : statusCrashed, nullptr);
            row.setProperty ("idString", entry, nullptr);
            rows.appendChild (row, nullptr);
        }
    }

    loadFailedList();
    sortRows();
    table->updateContent();
    table->repaint();
}

// Replaces failedList with what the file holds, so changes made to it in memory are lost unless
// they were saved first. Callers that edit the list therefore save before they rebuild the table.
void PluginManagerComp::loadFailedList()
{
    if (pluginManager == nullptr)
        return;

    const auto store = pluginManager->openPluginListFile();
    failedList = PluginListFile::readFailedList (*store);

    if (failedList == nullptr)
        return;

    int position = 0;

    for (auto* child : failedList->getChildIterator())
    {
        juce::ValueTree row ("plugin");
        row.setProperty ("descriptiveName", child->getStringAttribute ("name"), nullptr);
        row.setProperty ("name", child->getStringAttribute ("name"), nullptr);
        row.setProperty ("status", statusFailed, nullptr);
        row.setProperty ("fileOrIdentifier", child->getStringAttribute ("file"), nullptr);
        row.setProperty ("file", child->getStringAttribute ("file"), nullptr);
        // The position in the XML list, counted from 0, is kept in the row because sorting moves
        // rows: the third failed entry keeps 2 wherever it is shown, and removeFailedEntry needs
        // that number.
        row.setProperty ("listIndex", position++, nullptr);
        rows.appendChild (row, nullptr);
    }
}

// Does nothing while the manager has no list file. The failed list is passed along because it is
// held here and not by the manager.
void PluginManagerComp::savePluginLists()
{
    if (pluginManager != nullptr && pluginManager->getPluginListFile() != nullptr)
        pluginManager->savePluginLists (failedList.get());
}

// Gives the selected row numbers from the highest down: a selection of 1, 4 and 5 comes back as 5,
// 4, 1.
juce::Array<int> PluginManagerComp::selectedRowsFromLast() const
{
    juce::Array<int> result;
    const auto selection = table->getSelectedRows();

    for (int i = selection.size(); --i >= 0;)
        result.add (selection[i]);

    return result;
}

// Takes one row's entry out of the list its status points to. A failed entry is only noted in
// failedPositions, since deleting it at once would shift the positions stored in the other rows;
// the caller deletes those afterwards. Nothing is saved here, and a plug-in no longer in the known
// list is passed over.
void PluginManagerComp::removeRowEntry (const juce::ValueTree& row, juce::Array<int>& failedPositions)
{
    const auto status = row["status"].toString();
    auto& known = pluginManager->getKnownPlugins();

    if (status == statusOk)
    {
        if (auto type = known.getTypeForIdentifierString (row["idString"].toString()))
            known.removeType (*type);
    }
    else if (status == statusFailed)
    {
        failedPositions.addIfNotAlreadyThere ((int) row["listIndex"]);
    }
    else if (status == statusCrashed)
    {
        known.removeFromBlacklist (row["idString"].toString());
    }
}

void PluginManagerComp::removeSelectedPlugins()
{
    juce::Array<int> failedPositions;

    for (const auto index : selectedRowsFromLast())
        removeRowEntry (rows.getChild (index), failedPositions);

    // The rows may be sorted in any order; removing the highest position
    // first keeps every other position pointing at its own entry.
    std::sort (failedPositions.begin(), failedPositions.end(), std::greater<int>());

    // With positions 1 and 3, removing 1 first would move entry 3 to position 2, and position 3
    // would then mean the old entry 4.
    for (const auto position : failedPositions)
        removeFailedEntry (position);

    // Saving comes first because rebuildTable reads the failed list back from the file and would
    // bring the removed entries back. The selection is cleared because its row numbers would point
    // at other plug-ins afterwards.
    savePluginLists();
    table->deselectAllRows();
    rebuildTable();
}

// The element is deleted along with its removal. A missing list or a position past the end changes
// nothing.
void PluginManagerComp::removeFailedEntry (int position)
{
    if (failedList != nullptr)
        if (auto* child = failedList->getChildElement (position))
            failedList->removeChildElement (child, true);
}

void PluginManagerComp::hideShowSelectedPlugins()
{
    for (const auto index : selectedRowsFromLast())
    {
        auto row = rows.getChild (index);
        // Each row is switched on its own, so a mixed selection swaps: hidden ones show and shown
        // ones hide. The local variable refers to the same data as the table's row, so this write
        // is what the loop below reads.
        row.setProperty ("Hidden", ! (bool) row["Hidden"], nullptr);
    }

    juce::ValueTree hidden ("HiddenPlugins");

    // Goes through all rows, not just the selected ones, because the file is written as a whole;
    // plug-ins hidden earlier have to be entered again or they would drop out.
    for (const auto& row : rows)
    {
        if ((bool) row["Hidden"])
        {
            juce::ValueTree entry ("plugin");
            entry.setProperty ("plugid", row["fileOrIdentifier"].toString(), nullptr);
            hidden.appendChild (entry, nullptr);
        }
    }

    juce::String error;

    // A failed write is only logged, and the listeners are still notified below.
    if (const auto xml = hidden.createXml(); ! SettingsWrites::write (*xml, pluginManager->getHiddenPluginsFile(), error))
        writeToDebugLog (pluginManager->getHiddenPluginsFile().getFileName() + " could not be written: " + error);

    // The known list itself has not changed, so its listeners must be told by hand. This table is
    // one of them and the plug-in picker's list is another; both then ask the manager again which
    // plug-ins are hidden.
    pluginManager->getKnownPlugins().sendChangeMessage();
}

// Forgets the row's entry and has the scanner examine its file afresh. The removal is saved before
// the scan begins, because from then on the list file belongs to the scanner.
void PluginManagerComp::rescanPlugin (int rowIndex)
{
    const auto row = rows.getChild (rowIndex);

    if (! row.isValid() || isScanning())
        return;

    // A crash entry carries no file of its own: its text is the file.
    auto file = row["fileOrIdentifier"].toString();

    if (file.isEmpty())
        file = row["file"].toString();

    if (file.isEmpty() && row["status"].toString() == statusCrashed)
        file = row["idString"].toString();

    juce::Array<int> failedPositions;
    removeRowEntry (row, failedPositions);

    for (const auto position : failedPositions)
        removeFailedEntry (position);

    savePluginLists();

    // With no file there is nothing to scan, but the entry is already gone, so the table has to be
    // brought up to date here.
    if (file.isEmpty())
    {
        rebuildTable();
        return;
    }

    // The plug-in may be the one that crashed the scanner: it is examined in
    // the scanner, never in the program that runs the show.
    juce::StringArray arguments { "childProcessMode", "scanFiles", "quitOnceScanned" };
    arguments.add (file);
    // An absolute path is shortened to its file name; anything else, such as an LV2 plug-in's URI,
    // is passed as it stands.
    beginScan (arguments, juce::File::isAbsolutePath (file) ? juce::File (file).getFileName() : file);
}

// Goes through the selection from the bottom up. A failed or crashed row met on the way means no;
// otherwise the first row in order whose plug-in is still known decides, by whether its file
// exists. Scanning rows are skipped, and an empty selection gives false.
bool PluginManagerComp::canOpenPluginFolder()
{
    for (const auto index : selectedRowsFromLast())
    {
        const auto row = rows.getChild (index);
        const auto status = row["status"].toString();

        if (status == statusFailed || status == statusCrashed)
            return false;

        if (status != statusOk)
            continue;

        if (auto type = pluginManager->getKnownPlugins().getTypeForIdentifierString (row["idString"].toString()))
            return juce::File::isAbsolutePath (type->fileOrIdentifier) && juce::File (type->fileOrIdentifier).exists();
    }

    return false;
}

// Works on the topmost selected row only and checks the path for itself, returning quietly when
// there is nothing to open.
void PluginManagerComp::openPluginFolder()
{
    const auto first = table->getSelectedRows();

    if (first.isEmpty())
        return;

    const auto text = rows.getChild (first[0])["fileOrIdentifier"].toString();

    // An LV2 plug-in is named by a URI, not a path: nothing to open.
    if (! juce::File::isAbsolutePath (text))
        return;

    auto folder = juce::File (text);

    // A plug-in file or bundle gives way to the folder that holds it: an existing
    // /plugins/Foo.vst3 becomes /plugins. A path that no longer exists stays as it is and fails
    // the directory test next.
    if (folder.exists())
        folder = folder.getParentDirectory();

    if (! folder.isDirectory())
        return;

    // An argument list, never a shell command line: a folder name is only
    // ever a name.
    folderOpenerProcess = std::make_unique<juce::ChildProcess>();

    juce::StringArray arguments;
    arguments.add (folderOpener);
    arguments.add (folder.getFullPathName());

    // The 0 means that none of the opener's output is piped back. A true result only says that the
    // process was started, not that a folder window appeared.
    if (! folderOpenerProcess->start (arguments, 0))
        writeToDebugLog ("The plug-in folder could not be opened with " + folderOpener);
}

void PluginManagerComp::downloadPluginImages()
{
    if (pluginManager != nullptr)
        pluginManager->restartImageDownload();
}
