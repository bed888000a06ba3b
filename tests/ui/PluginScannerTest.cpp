#include "PluginManagerRows.h"
#include "PluginManagerWindowRig.h"

#include "support/TestPlugins.h"
#include "support/UiTestHarness.h"
#include "ui/toolkit/looks/KestrumLook.h"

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
    juce::StringArray rowSubjects() const
    {
        juce::StringArray subjects;

        for (const auto& row : window->getRows())
        {
            const auto status = row["status"].toString();
            subjects.add (status == "Crashed" ? row["idString"].toString()
                                              : status == "Failed" ? row["file"].toString() : row["fileOrIdentifier"].toString());
        }

        return subjects;
    }

    juce::String statusOf (const juce::String& subject) const
    {
        const auto subjects = rowSubjects();
        const auto index = subjects.indexOf (subject);
        return index < 0 ? juce::String ("(no row)") : window->getRows().getChild (index)["status"].toString();
    }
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

TEST_F (RealScannerTest, AVst3ScanSurvivesTheCrasherAndTheHanger)
{
    using testplugins::Kind;
    const auto linked = testplugins::linkIntoUserVst3Folder();
    ASSERT_EQ (linked.size(), 6u);

    // The hanger is ended once the list file has stood still this long.
    window->setScanTiming (50, 1500);
    ASSERT_TRUE (scanToTheEnd (1, 20000));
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

TEST_F (RealScannerTest, TheDialogAfterAVst3ScanShowsTheCrashedRowsInTheirColour)
{
    KS_REQUIRE_DISPLAY();
    using testplugins::Kind;
    ASSERT_EQ (testplugins::linkIntoUserVst3Folder().size(), 6u);

    KestrumLook look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    window.reset();

    juce::Component::SafePointer<juce::DialogWindow> dialog (PluginManagerComp::showDialog (&manager(), nullptr));
    ASSERT_NE (dialog, nullptr);
    auto* shown = dynamic_cast<PluginManagerComp*> (dialog->getContentComponent());
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (dialog->getName(), "Plugin Manager");
    EXPECT_TRUE (dialog->isCurrentlyModal());

    shown->setScannerExecutable (juce::File (KESTRUM_SCANNER_EXECUTABLE));
    shown->setScanTiming (50, 1500);
    shown->startScan (1);
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! shown->isScanning(); }, 20000));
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

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    testplugins::userVst3Folder().deleteRecursively();
}
