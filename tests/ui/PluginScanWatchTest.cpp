#include "PluginManagerWindowRig.h"

#include "support/UiTestHarness.h"

// The window's watch over the scanner process, with a stand-in scanner: a
// shell script that logs how it was started and then ends, crashes or hangs
// as its plan says, one line of the plan per start.

namespace
{
class ScanWatchTest : public PluginManagerWindowRig
{
protected:
    void SetUp() override
    {
        PluginManagerWindowRig::SetUp();
        folder = juce::File::createTempFile ("standin");
        ASSERT_TRUE (folder.createDirectory());

        // The scanner touches the list file as it records; a valid one is
        // there from the start, so a touch only changes its times.
        writeListFile (juce::KnownPluginList(), nullptr);
        // The hang limit leaves a loaded machine time to start the stand-in
        // shell and let it touch the list; shorter ones (2.5 s too) ended
        // healthy starts as hangs there.
        window->setScanTiming (20, 6000);
    }

    void TearDown() override
    {
        if (window != nullptr && window->isScanning())
            window->cancelScan();

        PluginManagerWindowRig::TearDown();
        folder.deleteRecursively();
    }

    // A stand-in scanner following the plan ("100", "0", "quiet0" (ends
    // without touching the list), "segv", "hang"), one word per start.
    juce::File writeStandIn (const juce::String& plan)
    {
        const auto script = folder.getChildFile ("PluginScannerX64");
        folder.getChildFile ("plan").replaceWithText (plan.replace (" ", "\n") + "\n", false, false, "\n");
        const auto list = PluginListFile::getDefaultFile().getFullPathName().quoted ('\'');

        script.replaceWithText ("#!/bin/sh\n"
                                "echo \"$0|$#|$*\" >> '" + log().getFullPathName() + "'\n"
                                "n=$(wc -l < '" + log().getFullPathName() + "')\n"
                                "mode=$(sed -n \"${n}p\" '" + folder.getChildFile ("plan").getFullPathName() + "')\n"
                                "case \"$mode\" in\n"
                                "  100) touch " + list + "; exit 100;;\n"
                                "  0) touch " + list + "; exit 0;;\n"
                                "  quiet0) exit 0;;\n"
                                "  segv) touch " + list + "; kill -SEGV $$;;\n"
                                "  hang) touch " + list + "; exec sleep 60;;\n"
                                "esac\n"
                                "exit 7\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        window->setScannerExecutable (script);
        return script;
    }

    juce::File log() const { return folder.getChildFile ("starts.log"); }
    juce::StringArray starts() const
    {
        juce::StringArray lines;
        lines.addLines (log().loadFileAsString().trim());
        lines.removeEmptyStrings();
        return lines;
    }

    bool waitUntilIdle (int limitMs = 20000)
    {
        return ui::pumpUntil ([this] { return ! window->isScanning(); }, limitMs);
    }

    juce::File folder;
};

bool isEnabled (const juce::PopupMenu& menu, int itemId)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID == itemId)
            return it.getItem().isEnabled;

    ADD_FAILURE() << "no menu item " << itemId;
    return false;
}
} // namespace

TEST_F (ScanWatchTest, TheScannerRunsAgainAfterEveryEndButACompleteOne)
{
    struct Case
    {
        const char* plan;
        int starts;
        bool stoppedWithAlert;
    };

    const Case cases[] = {
        { "100", 1, false },
        { "0 100", 2, false },
        { "segv 100", 2, false },
        { "hang 100", 2, false },                     // ended once the list file stood still
        { "quiet0 quiet0 quiet0 100", 3, true },      // three ends without a change: stop, not for ever
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.plan);
        log().deleteFile();
        alerts.clear();
        const auto script = writeStandIn (c.plan);

        window->startScan (1);
        EXPECT_TRUE (window->isScanning());
        ASSERT_TRUE (waitUntilIdle());

        const auto lines = starts();
        EXPECT_EQ (lines.size(), c.starts);

        for (const auto& line : lines)
            EXPECT_EQ (line, script.getFullPathName() + "|3|childProcessMode scanVST3 quitOnceScanned");

        EXPECT_EQ (alerts.size(), c.stoppedWithAlert ? 1 : 0) << alerts.joinIntoString ("\n");
        EXPECT_EQ (juce::String (window->getScanButton().getButtonText()), "Scan for plugins");
        EXPECT_TRUE (window->getCloseButton().isEnabled());
        EXPECT_FALSE (window->isProgressShown());
    }
}

// The watch and the progress line both ask whether the scanner still runs;
// a second question after its end must not turn a complete scan's exit code
// into a clean exit.
TEST (ScannerProcess, KeepsTheExitCodeHoweverOftenItIsAsked)
{
    for (const auto& [script, code] : { std::pair { "exit 100", 100u }, { "exit 7", 7u }, { "kill -SEGV $$", 0u } })
    {
        SCOPED_TRACE (script);
        ScannerProcess process;
        ASSERT_TRUE (process.start ({ "/bin/sh", "-c", script }));
        ASSERT_TRUE (ui::pumpUntil ([&] { return ! process.isRunning(); }, 20000));

        for (int ask = 0; ask < 3; ++ask)
        {
            EXPECT_FALSE (process.isRunning());
            EXPECT_EQ (process.getExitCode(), code);
        }

        process.kill(); // an ended scanner is left alone
        EXPECT_EQ (process.getExitCode(), code);
    }
}

TEST_F (ScanWatchTest, CancelEndsTheScanAtTheNextTick)
{
    window->setScanTiming (20, 30000);
    writeStandIn ("hang 100");

    window->startScan (0);
    ASSERT_TRUE (ui::pumpUntil ([this] { return starts().size() == 1; }));
    EXPECT_EQ (juce::String (window->getScanButton().getButtonText()), "Cancel Scanning");
    EXPECT_TRUE (window->getScanButton().getToggleState());
    EXPECT_FALSE (window->getCloseButton().isEnabled());

    window->cancelScan();
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (starts(), juce::StringArray (window->getScannerExecutable().getFullPathName() + "|3|childProcessMode scanLV2 quitOnceScanned"));
    EXPECT_TRUE (window->getCloseButton().isEnabled());
    EXPECT_TRUE (alerts.isEmpty());
}

TEST_F (ScanWatchTest, AScannerThatCannotStartStopsTheScanWithAMessage)
{
    const auto notExecutable = folder.getChildFile ("plain");
    ASSERT_TRUE (notExecutable.replaceWithText ("#!/bin/sh\nexit 100\n"));

    for (const auto& scanner : { folder.getChildFile ("missing"), notExecutable })
    {
        alerts.clear();
        window->setScannerExecutable (scanner);
        window->startScan (1);

        EXPECT_FALSE (window->isScanning()) << "no start again at every tick";
        ASSERT_EQ (alerts.size(), 1);
        EXPECT_TRUE (alerts[0].contains (scanner.getFullPathName()));
        EXPECT_TRUE (window->getCloseButton().isEnabled());
        EXPECT_FALSE (window->getScanButton().getToggleState());
    }
}

TEST_F (ScanWatchTest, WhileAScanRunsTheTableIsReadEveryTwentyTicksAndNothingWritesTheList)
{
    window->setScanTiming (20, 30000);
    writeStandIn ("hang");

    // The ticks are driven here, one by one, without the message loop.
    window->startScan (1);

    for (int i = 0; i < 500 && starts().isEmpty(); ++i)
        juce::Thread::sleep (10);

    ASSERT_EQ (starts().size(), 1);
    const auto readsBefore = window->getNumListReads();

    for (int tick = 0; tick < 45; ++tick)
        window->timerCallback();

    EXPECT_EQ (window->getNumListReads() - readsBefore, 3) << "ticks 1, 21 and 41";

    auto options = window->createOptionsMenu();
    EXPECT_FALSE (isEnabled (options, PluginManagerComp::clearListItem));
    EXPECT_FALSE (isEnabled (options, PluginManagerComp::removeMissingItem));
    EXPECT_FALSE (isEnabled (window->createCellMenu(), PluginManagerComp::cellRescanItem));
    EXPECT_FALSE (window->isInterestedInFileDrag ({ "/tmp/x.vst3" }));

    // The progress line follows the list file.
    EXPECT_TRUE (window->isProgressShown());
    juce::KnownPluginList known;
    juce::PluginDescription type;
    type.name = type.descriptiveName = "One";
    type.pluginFormatName = "VST3";
    type.fileOrIdentifier = "/nowhere/One.vst3";
    known.addType (type);
    type.name = "Two";
    type.fileOrIdentifier = "/nowhere/Two.vst3";
    known.addType (type);
    known.addToBlacklist ("/nowhere/Crasher.vst3");
    juce::XmlElement failed ("FailedPluginList");
    failed.createNewChildElement ("PLUGIN")->setAttribute ("file", "/nowhere/Bad.vst3");
    writeListFile (known, &failed);
    window->timerCallback();
    EXPECT_EQ (window->getProgressText(), "Scanning VST3: 2 types, 1 crashed, 1 failed");

    // The first tick after the scanner is gone finishes.
    window->cancelScan();

    for (int i = 0; i < 200 && window->isScanning(); ++i)
    {
        juce::Thread::sleep (5);
        window->timerCallback();
    }

    EXPECT_FALSE (window->isScanning());
    EXPECT_FALSE (window->isProgressShown());
    EXPECT_EQ (window->getNumListReads() - readsBefore, 4) << "and once more at the end";
}
