#include "PluginManagerRows.h"
#include "PluginManagerWindowRig.h"

#include "support/BuildPaths.h"
#include "support/TestPlugins.h"
#include "support/UiTestHarness.h"
#include "ui/toolkit/looks/KestrumLook.h"
#include "ui/toolkit/looks/UiColours.h"

#include <map>
#include <set>

// The real scanner program, started by the window as a user starts a scan:
// over Debian's LV2 plug-ins (lv2ls from lilv-utils tells which are
// installed) and over the project's VST3 test plug-ins linked into the test's
// own ~/.vst3, the crasher and the hanger among them.

namespace
{
class RealScannerTest : public PluginManagerWindowRig
{
protected:
    // How long the list file may stand still before the scanner counts as
    // hanging: long enough for a sound plug-in on a loaded machine, in a
    // sanitizer build too (1.5 s ended the scanner three times before it had
    // listed any), short enough for the hanger.
    static constexpr int hangLimitMs = 4000;

    void SetUp() override
    {
        PluginManagerWindowRig::SetUp();
        window->setScannerExecutable (juce::File (KESTRUM_SCANNER_EXECUTABLE));
    }

    bool scanToTheEnd (int formatIndex, int limitMs)
    {
        window->startScan (formatIndex);
        return ui::pumpUntil ([this] { return ! window->isScanning(); }, limitMs);
    }

    // What each row stands for: a known type's file or identifier, a crash
    // entry's text, a failed entry's file.
    static juce::StringArray rowSubjects (const PluginManagerComp& shown)
    {
        juce::StringArray subjects;

        for (const auto& row : shown.getRows())
        {
            const auto status = row["status"].toString();
            subjects.add (status == "Crashed" || status == "Scanning" ? row["idString"].toString()
                          : status == "Failed"                        ? row["file"].toString()
                                                                      : row["fileOrIdentifier"].toString());
        }

        return subjects;
    }

    juce::StringArray rowSubjects() const { return rowSubjects (*window); }

    static int rowOf (const PluginManagerComp& shown, const juce::String& subject)
    {
        return rowSubjects (shown).indexOf (subject);
    }

    static juce::String statusOf (const PluginManagerComp& shown, const juce::String& subject)
    {
        const auto index = rowOf (shown, subject);
        return index < 0 ? juce::String ("(no row)") : shown.getRows().getChild (index)["status"].toString();
    }

    juce::String statusOf (const juce::String& subject) const { return statusOf (*window, subject); }

    // The window in the program's dialog on the real screen, in the
    // program's look, with the real scanner; null when it did not open.
    PluginManagerComp* showInDialog()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        window.reset();
        dialog = PluginManagerComp::showDialog (&manager(), nullptr);
        auto* shown = dialog != nullptr ? dynamic_cast<PluginManagerComp*> (dialog->getContentComponent()) : nullptr;

        if (shown != nullptr)
            shown->setScannerExecutable (juce::File (KESTRUM_SCANNER_EXECUTABLE));

        return shown;
    }

    void TearDown() override
    {
        // A test that stopped half-way leaves its dialog open.
        if (dialog != nullptr)
        {
            endScanner (dynamic_cast<PluginManagerComp*> (dialog->getContentComponent()));
            dialog->exitModalState (0);
            ui::pumpUntil ([this] { return dialog == nullptr; }, 2000);
        }

        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        PluginManagerWindowRig::TearDown();
    }

    KestrumLook look;
    juce::Component::SafePointer<juce::DialogWindow> dialog;
};
} // namespace

TEST_F (RealScannerTest, AnLv2ScanGivesOneRowPerInstalledPlugin)
{
    juce::StringArray installed;
    installed.addLines (ui::runTool ({ "lv2ls" }));
    installed.removeEmptyStrings();
    ASSERT_GT (installed.size(), 10) << "lv2ls (lilv-utils) or the LV2 plug-ins are missing: scripts/install-deps.sh";

    window->setScanTiming (50, 20000);
    ASSERT_TRUE (scanToTheEnd (0, 30000));
    EXPECT_TRUE (alerts.isEmpty()) << alerts.joinIntoString ("\n");

    auto subjects = rowSubjects();
    const std::set<juce::String> distinct (subjects.begin(), subjects.end());
    EXPECT_EQ ((int) distinct.size(), subjects.size()) << "a plug-in listed twice";

    subjects.sort (false);
    installed.sort (false);
    EXPECT_EQ (subjects, installed);
}

// The table read again as often as it can be while the scanner examines
// Debian's LV2 plug-ins, none of which crashes it: no row ever reads
// "Crashed", the plug-in under examination included.
TEST_F (RealScannerTest, DuringAnLv2ScanNoRowReadsCrashed)
{
    ASSERT_GT (ui::runTool ({ "lv2ls" }).length(), 0) << "lv2ls (lilv-utils) or the LV2 plug-ins are missing: scripts/install-deps.sh";

    window->setScanTiming (1, 20000);
    window->startScan (0);
    juce::StringArray seenCrashed;
    const auto end = juce::Time::getMillisecondCounter() + 60000;

    while (window->isScanning() && juce::Time::getMillisecondCounter() < end)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        for (const auto& row : window->getRows())
            if (row["status"].toString() == "Crashed")
                seenCrashed.addIfNotAlreadyThere (row["idString"].toString() + " (the header read \"" + window->getProgressText() + "\")");
    }

    ASSERT_FALSE (window->isScanning()) << "the scan did not end";
    EXPECT_TRUE (alerts.isEmpty()) << alerts.joinIntoString ("\n");
    EXPECT_TRUE (seenCrashed.isEmpty()) << "read \"Crashed\" during the scan: " << seenCrashed.joinIntoString (", ");
    EXPECT_FALSE (window->getRows().getChildWithProperty ("status", "Crashed").isValid());
}

// With no VST3 plug-in installed, the scan ends by saying it found none and
// which folders it looked in, in lines that fit beside the buttons; a scan
// that finds one says nothing of the kind.
TEST_F (RealScannerTest, AVst3ScanThatFindsNoneSaysSoAndWhereItLooked)
{
    for (const auto* folder : { "/usr/lib/vst3", "/usr/local/lib/vst3" })
        if (juce::File (folder).getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*.vst3") > 0)
            GTEST_SKIP() << "VST3 plug-ins are installed in " << folder;

    testplugins::userVst3Folder().deleteRecursively();
    window->setScanTiming (50, 20000);
    ASSERT_TRUE (scanToTheEnd (1, 30000));
    EXPECT_TRUE (alerts.isEmpty()) << alerts.joinIntoString ("\n");
    EXPECT_EQ (window->getRows().getNumChildren(), 0);

    const auto told = window->getScanOutcome();
    EXPECT_TRUE (told.startsWith ("No VST3 plug-in was found")) << told;

    for (const auto& folder : { testplugins::userVst3Folder().getFullPathName(), juce::String ("/usr/lib/vst3") })
        EXPECT_TRUE (told.contains (folder)) << told;

    EXPECT_TRUE (ui::labelTextFits (window->getScanOutcomeLabel()));

    // A scan that lists the gain plug-in.
    ASSERT_TRUE (testplugins::userVst3Folder().createDirectory());
    const juce::File gain (buildpaths::testPluginGain());
    ASSERT_TRUE (gain.createSymbolicLink (testplugins::userVst3Folder().getChildFile (gain.getFileName()), true));
    ASSERT_TRUE (scanToTheEnd (1, 30000));
    EXPECT_EQ (window->getRows().getNumChildren(), 1);
    EXPECT_EQ (window->getScanOutcome(), "");
    testplugins::userVst3Folder().deleteRecursively();
}

TEST_F (RealScannerTest, AVst3ScanSurvivesTheCrasherAndTheHanger)
{
    using testplugins::Kind;
    const auto linked = testplugins::linkIntoUserVst3Folder();
    ASSERT_EQ (linked.size(), 6u);

    // The hanger is ended once the list file has stood still this long.
    window->setScanTiming (50, hangLimitMs);
    ASSERT_TRUE (scanToTheEnd (1, 30000));
    EXPECT_TRUE (alerts.isEmpty()) << alerts.joinIntoString ("\n");

    for (const auto kind : { Kind::gain, Kind::latency, Kind::midi, Kind::sidechain })
        EXPECT_EQ (statusOf (linked.at (kind)), "OK") << linked.at (kind);

    EXPECT_EQ (statusOf (linked.at (Kind::crasher)), "Crashed");
    EXPECT_EQ (statusOf (linked.at (Kind::hanger)), "Crashed");
    EXPECT_EQ (window->getRows().getNumChildren(), 6);

    // The scan ended idle, and the program that watched it is still here.
    EXPECT_EQ (juce::String (window->getScanButton().getButtonText()), "Scan for plugins");
    EXPECT_TRUE (window->getCloseButton().isEnabled());
    EXPECT_EQ (manager().getKnownPlugins().getNumTypes(), 4);

    testplugins::userVst3Folder().deleteRecursively();
}

// Links inside ~/.vst3 that lead back to it, or to a bundle already there
// under another name: the scan, whether of the format or of the folder
// dropped on the window (through a link of its own), ends, and lists each
// plug-in once.
TEST_F (RealScannerTest, LinksBackIntoTheFolderEndTheScanWithEachPluginListedOnce)
{
    using testplugins::Kind;

    struct Case
    {
        const char* name;
        juce::StringArray loops; // links in ~/.vst3 to ~/.vst3
        bool dropped;            // the folder dropped on the window, else a scan of the format
    };

    const Case cases[] = {
        { "one loop", { "loop" }, false },
        { "two loops", { "again", "loop" }, false },
        { "two loops, dropped", { "again", "loop" }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto linked = testplugins::linkIntoUserVst3Folder();
        ASSERT_EQ (linked.size(), 6u);
        const auto folder = testplugins::userVst3Folder();

        for (const auto& loop : c.loops)
            ASSERT_TRUE (folder.createSymbolicLink (folder.getChildFile (loop), true));

        const auto more = folder.getChildFile ("more");
        ASSERT_TRUE (more.createDirectory());
        ASSERT_TRUE (testplugins::getBundle (Kind::gain).createSymbolicLink (more.getChildFile ("Gain Again.vst3"), true));

        getSettingsFolderFile (PluginListFile::fileName).deleteFile();
        manager().loadKnownPluginList();
        window->rebuildTable();
        alerts.clear();
        window->setScanTiming (50, hangLimitMs);

        // A folder named ".vst3" reads as a bundle: the user drops a link
        // to it under a folder's name.
        const auto dropped = folder.getSiblingFile ("Stage Plug-ins");
        dropped.deleteFile();

        if (c.dropped)
        {
            ASSERT_TRUE (folder.createSymbolicLink (dropped, true));
            window->filesDropped ({ dropped.getFullPathName() }, 0, 0);
        }
        else
        {
            window->startScan (1);
        }

        ASSERT_TRUE (ui::pumpUntil ([this] { return ! window->isScanning(); }, 30000));
        EXPECT_TRUE (alerts.isEmpty()) << alerts.joinIntoString ("\n");
        EXPECT_EQ (window->getRows().getNumChildren(), 6) << rowSubjects().joinIntoString ("\n");

        // Each plug-in by its bundle's name, wherever the walk reached it.
        std::map<juce::String, juce::String> statusByBundle;

        for (int i = 0; i < window->getRows().getNumChildren(); ++i)
            statusByBundle[juce::File (rowSubjects()[i]).getFileName()] = window->getRows().getChild (i)["status"].toString();

        for (const auto& [kind, path] : linked)
            EXPECT_EQ (statusByBundle[juce::File (path).getFileName()],
                       kind == Kind::crasher || kind == Kind::hanger ? "Crashed" : "OK") << path;

        dropped.deleteFile();
    }

    testplugins::userVst3Folder().deleteRecursively();
}

TEST_F (RealScannerTest, TheDialogAfterAVst3ScanShowsTheCrashedRowsInTheirColour)
{
    KS_REQUIRE_DISPLAY();
    using testplugins::Kind;
    ASSERT_EQ (testplugins::linkIntoUserVst3Folder().size(), 6u);

    auto* shown = showInDialog();
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (dialog->getName(), "Plugin Manager");
    EXPECT_TRUE (dialog->isCurrentlyModal());

    shown->setScanTiming (50, hangLimitMs);
    shown->startScan (1);
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! shown->isScanning(); }, 30000));
    ui::pumpMessages (300);

    const auto file = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("plugin-manager-dialog.png");
    ASSERT_TRUE (ui::takeScreenshot (file));
    const auto screen = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (screen.isValid());

    // Both crashed rows are drawn in the crash colour on the real screen.
    const auto crashed = rowsDrawnIn (screen, *shown, "Crashed", juce::Colour (0xfff300ff));
    EXPECT_EQ (crashed.total, 2);
    EXPECT_EQ (crashed.drawn, 2);

    // Close ends the dialog, which deletes the window.
    shown->getCloseButton().triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return dialog == nullptr; }));
    testplugins::userVst3Folder().deleteRecursively();
}

// A scan started with the real pointer in the dialog: while the hanger holds
// the scanner, its row reads "Scanning" in the table's white, not "Crashed"
// in the crash colour; once the scan is over the crasher's and the hanger's
// rows are told apart by their files' names, the whole path in the tooltip.
TEST_F (RealScannerTest, APluginUnderExaminationShowsAsScanningAndCrashRowsAreNamedByTheirFiles)
{
    KS_REQUIRE_DISPLAY();
    using testplugins::Kind;
    const auto linked = testplugins::linkIntoUserVst3Folder();
    ASSERT_EQ (linked.size(), 6u);

    auto* shown = showInDialog();
    ASSERT_NE (shown, nullptr);
    // The hanger holds the scanner this long: time for the table to be read
    // several times meanwhile.
    shown->setScanTiming (50, 6000);
    ui::pumpMessages (300);

    // Scan, then the menu's VST3 line, chosen by its text: the menu opens at
    // the pointer, which may highlight a line of its own first.
    ui::whenModal ([] (juce::Component& menu)
    {
        EXPECT_TRUE (ui::chooseMenuItem ("Scan for new or updated VST3 plug-ins", &menu));
    });
    const auto scanSpot = ui::screenCentreOf (shown->getScanButton());
    ui::clickAt (scanSpot.x, scanSpot.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return shown->isScanning(); }, 10000));

    const auto hanger = linked.at (Kind::hanger);
    ASSERT_TRUE (ui::pumpUntil ([&] { return statusOf (*shown, hanger) != "(no row)"; }, 15000));
    EXPECT_EQ (statusOf (*shown, hanger), "Scanning");
    EXPECT_TRUE (shown->isScannerRunning());
    EXPECT_TRUE (shown->getProgressText().contains (" 1 crashed")) << shown->getProgressText() << ": only the crasher";

    ui::pumpMessages (300);
    const auto file = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("plugin-manager-scanning.png");
    ASSERT_TRUE (ui::takeScreenshot (file));
    const auto screen = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (screen.isValid());

    if (statusOf (*shown, hanger) == "Scanning")
    {
        const auto scanning = rowsDrawnIn (screen, *shown, "Scanning", UiColours::white);
        EXPECT_EQ (scanning.total, 1);
        EXPECT_EQ (scanning.drawn, 1);
        EXPECT_EQ (rowsDrawnIn (screen, *shown, "Scanning", juce::Colour (0xfff300ff)).drawn, 0);
    }

    ASSERT_TRUE (ui::pumpUntil ([&] { return ! shown->isScanning(); }, 30000));
    EXPECT_EQ (statusOf (*shown, hanger), "Crashed") << "the hanger was ended at the limit";

    for (const auto kind : { Kind::crasher, Kind::hanger })
    {
        const auto path = linked.at (kind);
        const auto row = rowOf (*shown, path);
        ASSERT_GE (row, 0) << path;
        EXPECT_EQ (shown->getCellText (row, 1), juce::File (path).getFileName());
        EXPECT_EQ (shown->getCellText (row, 5), "");
        EXPECT_EQ (shown->getCellTooltip (row, 1), path);
    }

    shown->getCloseButton().triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return dialog == nullptr; }));
    testplugins::userVst3Folder().deleteRecursively();
}
