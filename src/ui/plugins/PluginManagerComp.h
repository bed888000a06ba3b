#pragma once

#include "storage/FileStamp.h"
#include "ui/plugins/ScannerProcess.h"
#include "ui/toolkit/GridLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PluginManager;

// The content of the "Plugin Manager" dialog: one table of every plug-in type
// the system knows ("OK"), every plug-in that took the scanner down
// ("Crashed"; "Scanning" for the one the running scanner examines now) and
// every plug-in in which no format found anything ("Failed"), with the actions that change those lists. The lists belong to the plug-in
// manager; the window keeps only a tree of table rows built from them.
//
// Scanning runs in the separate scanner program ("PluginScannerX64" beside
// the running program), one format at a time, or the files dropped on the
// window or asked to be scanned again: a plug-in that crashes or hangs ends
// the scanner, never the program. The window watches the process every tick:
// it starts it again after any end but a complete one (exit code 100), ends
// one whose list file has not changed for the hang limit, and stops with a
// message when the scanner cannot be started or ends three times in a row
// without the list file changing. While a scan runs the scanner owns the
// list file: nothing here writes it, and the actions that would are off.
//
// Message thread only.
class PluginManagerComp : public juce::Component,
                          public juce::TableListBoxModel,
                          public juce::Button::Listener,
                          public juce::Timer,
                          public juce::ChangeListener,
                          public juce::FileDragAndDropTarget
{
public:
    explicit PluginManagerComp (PluginManager*);
    ~PluginManagerComp() override;

    // Shows a new window on the manager in the modal "Plugin Manager" dialog
    // (escape closes it; the framework's own title bar; resizable without a
    // corner resizer; centred on the given component), which owns it and
    // deletes it when it closes. Returns at once with the dialog.
    static juce::DialogWindow* showDialog (PluginManager*, juce::Component* centreAround);

    //==============================================================================
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    // The whole path of a crash or failed entry, over its name.
    juce::String getCellTooltip (int rowNumber, int columnId) override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;

    bool isInterestedInFileDrag (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    void rebuildTable();
    void loadFailedList();
    void savePluginLists();
    void removeSelectedPlugins();
    void hideShowSelectedPlugins();
    void rescanPlugin (int rowIndex);
    void openPluginFolder();
    bool canOpenPluginFolder();
    void removeFailedEntry (int position);
    void downloadPluginImages();
    int compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const;

    // What the cell shows.
    juce::String getCellText (int rowNumber, int columnId) const;

    // Scans the format at that index of the window's format manager.
    void startScan (int formatIndex);
    // Ends the running scanner; the next tick finishes the scan.
    void cancelScan();
    bool isScanning() const { return isTimerRunning(); }
    bool isScannerRunning() const { return scanner != nullptr && scanner->isRunning(); }

    // The menus of the scan button, the options button and a right click on
    // a cell, and what their items do.
    juce::PopupMenu createScanMenu();
    juce::PopupMenu createOptionsMenu();
    juce::PopupMenu createCellMenu();
    void performOptionsMenuItem (int itemId);
    void performCellMenuItem (int itemId, int rowIndex);

    //==============================================================================
    // The scanner program; by default "PluginScannerX64" beside the running
    // program's executable.
    void setScannerExecutable (const juce::File& executable) { scannerExecutable = executable; }
    const juce::File& getScannerExecutable() const noexcept { return scannerExecutable; }

    // The watch's period, and how long a running scanner may leave the list
    // file unchanged before it counts as hanging.
    void setScanTiming (int tickMilliseconds, int hangLimitMilliseconds);

    // The program that opens a folder in the user's file browser.
    void setFolderOpener (const juce::String& program) { folderOpener = program; }

    // Tells the user of a scan that had to stop. An asynchronous alert box by
    // default; tests answer it themselves.
    std::function<void (const juce::String& title, const juce::String& message)> showAlert;

    const juce::ValueTree& getRows() const noexcept { return rows; }
    juce::TableListBox& getTable() noexcept { return *table; }
    juce::TextButton& getScanButton() noexcept { return *scanButton; }
    juce::TextButton& getCloseButton() noexcept { return *closeButton; }
    juce::String getProgressText() const { return progressLine.getText(); }
    bool isProgressShown() const { return progressLine.isVisible(); }
    // What the last scan of a format ended with, where it found none of that
    // format: the format and the folders it looked in. Empty otherwise, and
    // while a scan runs.
    juce::String getScanOutcome() const { return scanOutcome.isVisible() ? scanOutcome.getText() : juce::String(); }
    juce::Label& getScanOutcomeLabel() noexcept { return scanOutcome; }
    int getNumListReads() const noexcept { return listReads; }
    juce::AudioPluginFormatManager& getFormatManager() noexcept { return formatManager; }

    static constexpr int scanItemIdBase = 10;
    static constexpr int scanComplete = 100;

    enum OptionsMenuIds
    {
        clearListItem = 1,
        removeSelectedItem = 5,
        openFolderItem = 6,
        removeMissingItem = 7,
        clearImagesItem = 8,
        downloadImagesItem = 9,
        hideShowItem = 10
    };

    enum CellMenuIds
    {
        cellRemoveItem = 1,
        cellOpenFolderItem = 2,
        cellRescanItem = 3,
        cellHideShowItem = 10
    };

private:
    void addColumns();
    void sortRows();
    juce::Array<int> selectedRowsFromLast() const;
    void removeRowEntry (const juce::ValueTree& row, juce::Array<int>& failedPositions);

    // Scanning (PluginManagerCompScan.cpp)
    void beginScan (const juce::StringArray& arguments, const juce::String& what);
    bool launchScanner();
    void finishScan();
    void stopScan (const juce::String& reason);
    void showScanButtonIdle();
    void updateProgressLine();
    void tellWhenNothingFound();

    PluginManager* pluginManager;
    juce::ValueTree rows { "plugins" };
    std::unique_ptr<juce::XmlElement> failedList;
    bool scanCancelled = false;
    std::unique_ptr<ScannerProcess> scanner;
    int sortColumnId = 1;
    int refreshCountdown = 0;
    int sortDirection = 1;
    int scanFormatIndex = 0;
    const juce::String statusOk { "OK" }, statusFailed { "Failed" }, statusCrashed { "Crashed" }, statusHidden { "Hidden" },
                       statusScanning { "Scanning" };
    juce::AudioPluginFormatManager formatManager;
    std::unique_ptr<juce::TableListBox> table;
    std::unique_ptr<juce::TextButton> closeButton, scanButton, optionsButton;
    GridLayout buttonGrid;

    // The scan under way: the scanner's arguments (kept for relaunches), what
    // the progress line calls it, the list file's stamp when the last
    // scanner started and when it last changed.
    juce::File scannerExecutable;
    juce::File listFile;
    juce::StringArray scanArguments;
    juce::String scanSubject;
    FileStamp listStamp, stampAtLaunch;
    juce::uint32 lastListChangeMs = 0;
    int unchangedEnds = 0;
    int tickMs = 500, hangLimitMs = 30000;
    int listReads = 0;

    double progressValue = -1.0;
    juce::ProgressBar progressBar { progressValue };
    juce::Label progressLine;
    juce::Label scanOutcome;

    juce::String folderOpener { "xdg-open" };
    std::unique_ptr<juce::ChildProcess> folderOpenerProcess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginManagerComp)
};
