#include "ToneShow.h"
#include "project/AutoSave.h"
#include "support/JackListener.h"
#include "support/ReadOnlyFolder.h"
#include "support/TestPlugins.h"
#include "support/UiTestHarness.h"

#include <gtest/gtest.h>

// Auto-save in the built program, every minute: a backup that cannot be
// written while the show runs, and the backups of a killed run, offered and
// kept at the next start.
namespace
{
using toneshow::goKey;

juce::StringPairArray autoSaveEveryMinute()
{
    juce::StringPairArray values;
    values.set ("autoSaveEnable", "1");
    values.set ("autoSaveInterval", "1");
    values.set ("autoSaveCount", "3");
    return values;
}

int countViewSets (const juce::File& projectFile)
{
    juce::String error;
    const auto root = ProjectStream::read (projectFile, error);
    EXPECT_TRUE (root.isValid()) << projectFile.getFullPathName() << ": " << error;
    return root.getChildWithName ("WindowManager").getNumChildren();
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

class AutoSaveAppTest : public toneshow::AppTest
{
protected:
    juce::File backupFolder() const { return AutoSave::getBackupFolder (show); }

    // The backups written whole: not the temporary file one is written into.
    juce::Array<juce::File> backups() const
    {
        juce::Array<juce::File> found;

        for (const auto& file : backupFolder().findChildFiles (juce::File::findFiles, false, "*.rack2"))
            if (file.getFileNameWithoutExtension().fromLastOccurrenceOf ("_Backup_", false, false).containsOnly ("0123456789"))
                found.add (file);

        return found;
    }

    // Waits for a backup written after `since`.
    bool waitForBackupAfter (juce::Time since)
    {
        return ui::pumpUntil ([&] {
            for (const auto& file : backups())
                if (file.getLastModificationTime() > since)
                    return true;

            return false;
        },
                              100000);
    }

    // An edit that the next backup holds: a view set added by its OSC command.
    void addViewSet() const
    {
        osctools::OscDump dump (oscPort + 1);
        ASSERT_TRUE (dump.waitFor ("/ViewSets/Update", [&] { osctools::oscsend (oscPort, { "/Init" }); }));
        osctools::oscsend (oscPort, { "/Command/SelectedPlugin/AddanewViewSet" });
        ASSERT_TRUE (dump.waitFor ("/ViewSets/Changed"));
    }

    // What this run of the program logged.
    juce::String thisRunsLog() const
    {
        return app->getDebugLog().loadFileAsString().fromFirstOccurrenceOf ("Start-up complete, process " + juce::String (app->getPid()),
                                                                            true, false);
    }

    // Kills the program and starts it again opening `file`, with the load's
    // questions asked. True when it asked "Load From Backup?", which is then
    // answered by its key (Return for "Yes", Escape for "No"); false when it
    // started without asking.
    bool restartAndAnswerTheBackup (const juce::File& file, const juce::String& answerKey)
    {
        app->killNow();
        juce::StringPairArray values;
        values.set ("silentProjectLoad", "0");
        EXPECT_TRUE (app->changeSettings (values));
        EXPECT_TRUE (app->start ({ file.getFullPathName() }));

        const juce::String question ("Load From Backup\\?"); // a pattern
        const auto started = "Start-up complete, process " + juce::String (app->getPid());
        juce::Array<unsigned long> asking;
        ui::pumpUntil ([&] {
            asking = app->findWindowsNamed (question);
            return ! asking.isEmpty() || app->getDebugLog().loadFileAsString().contains (started);
        },
                       60000);

        if (asking.isEmpty())
            return false;

        ui::runTool ({ "xdotool", "windowfocus", "--sync", juce::String (asking.getFirst()), "key", answerKey });
        EXPECT_TRUE (app->waitForStartUp (60000)) << "the question stayed";
        mainWindow = app->waitForWindow();
        return true;
    }
};
} // namespace

// The show's folder is read-only, so every backup fails. The failure is told
// in the notice window, which takes nothing: the GO key pressed over the main
// window plays the next cue at once, as a JACK client hears. A box that waited
// for its OK held the GO until it was clicked.
TEST_F (AutoSaveAppTest, AFailedBackupIsToldWithoutHoldingTheGo)
{
    std::unique_ptr<ReadOnlyFolder> readOnly;
    start ("auto-save-fails", testplugins::describe (testplugins::Kind::gain), nullptr, {}, autoSaveEveryMinute(), [&] {
        readOnly = std::make_unique<ReadOnlyFolder> (show.getParentDirectory());

        if (! readOnly->isReadOnly())
            GTEST_SKIP() << "legitimate skip: a read-only bind mount needs CAP_SYS_ADMIN (root, outside a container), which this run does not have";
    });

    if (IsSkipped() || HasFatalFailure())
        return;

    JackListener listener (jack);
    ASSERT_TRUE (listener.isListening()) << listener.getProblem();
    addViewSet(); // only a show that changed is backed up

    if (HasFatalFailure())
        return;

    ASSERT_TRUE (app->waitForLogLine ("Auto-save failed", 100000)) << app->getDebugLog().loadFileAsString();
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! app->findWindowsNamed ("Auto-save failed").isEmpty(); }, 10000)) << "not told";
    EXPECT_FALSE (backupFolder().exists());

    ASSERT_TRUE (ui::pumpUntil ([&] { return listener.isQuietFor (20); }, 20000)) << "silent before GO";
    listener.forget();
    keyToMainWindow (goKey);
    EXPECT_TRUE (ui::pumpUntil ([&] { return listener.heard (0) && listener.heard (1); }, 15000)) << "the GO key played nothing";
    EXPECT_TRUE (ui::takeScreenshot (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("auto-save-failed.png")));
}

// A view set added, a backup holding it, the program killed. Started again,
// "No" to loading the backup opens the saved show; the backup of the next
// edit takes another number and the killed run's backup stays as it was.
TEST_F (AutoSaveAppTest, NoToTheBackupOfAKilledRunKeepsIt)
{
    start ("auto-save-killed", testplugins::describe (testplugins::Kind::gain), nullptr, {}, autoSaveEveryMinute());

    if (IsSkipped() || HasFatalFailure())
        return;

    addViewSet();

    if (HasFatalFailure())
        return;

    ASSERT_TRUE (waitForBackupAfter ({})) << app->getDebugLog().loadFileAsString();
    ASSERT_EQ (backups().size(), 1);
    const auto killedRunsBackup = backups().getFirst();
    ASSERT_GT (countViewSets (killedRunsBackup), countViewSets (show));
    const auto held = contentOf (killedRunsBackup);

    const auto restarted = juce::Time::getCurrentTime();
    ASSERT_TRUE (restartAndAnswerTheBackup (show, "Escape")) << "the backup was not offered";
    addViewSet();

    if (HasFatalFailure())
        return;

    ASSERT_TRUE (waitForBackupAfter (restarted)) << app->getDebugLog().loadFileAsString();

    EXPECT_TRUE (contentOf (killedRunsBackup) == held) << killedRunsBackup.getFileName() << " was written over";
    EXPECT_EQ (backups().size(), 2);
}

// Two crashes in one evening. The first run's work (a view set) is backed up
// and the program killed; the second run opens the saved show ("No" to the
// backup), changes nothing and is killed in turn after an interval. That run
// wrote no backup, so "Yes" at the third start brings back the first run's
// work, not a copy of the saved show, and its backup stays where it was.
TEST_F (AutoSaveAppTest, YesAfterASecondKilledRunBringsBackTheFirstRunsWork)
{
    start ("auto-save-killed-twice", testplugins::describe (testplugins::Kind::gain), nullptr, {}, autoSaveEveryMinute());

    if (IsSkipped() || HasFatalFailure())
        return;

    addViewSet();

    if (HasFatalFailure())
        return;

    ASSERT_TRUE (waitForBackupAfter ({})) << app->getDebugLog().loadFileAsString();
    ASSERT_EQ (backups().size(), 1);
    const auto work = backups().getFirst();
    const auto viewSets = countViewSets (work);
    ASSERT_GT (viewSets, countViewSets (show));

    const auto restarted = juce::Time::getCurrentTime();
    ASSERT_TRUE (restartAndAnswerTheBackup (show, "Escape")) << "the backup was not offered";

    // An interval passes: it writes a backup, or logs that none was due.
    const bool intervalPassed = ui::pumpUntil ([&] {
        if (thisRunsLog().contains ("Auto-save: nothing changed"))
            return true;

        for (const auto& file : backups())
            if (file.getLastModificationTime() > restarted)
                return true;

        return false;
    },
                                               100000);
    ASSERT_TRUE (intervalPassed) << app->getDebugLog().loadFileAsString();
    EXPECT_EQ (backups(), juce::Array<juce::File> { work }) << "the run that changed nothing wrote a backup";

    ASSERT_TRUE (restartAndAnswerTheBackup (show, "Return")) << "the backup was not offered";
    const auto opened = show.getSiblingFile (work.getFileName()); // the copy the show goes on in
    ASSERT_TRUE (opened.existsAsFile()) << "not opened: " << work.getFileName();
    EXPECT_EQ (countViewSets (opened), viewSets);
    EXPECT_TRUE (work.existsAsFile());

    const auto recentFile = app->getSettingsFolder().getChildFile ("RecentProjects.xml");
    EXPECT_TRUE (ui::pumpUntil ([&] {
        const auto recent = juce::XmlDocument::parse (recentFile);
        const auto* latest = recent != nullptr ? recent->getChildByName ("ProjectFile") : nullptr;
        return latest != nullptr && latest->getStringAttribute ("file") == opened.getFullPathName();
    },
                                20000))
        << "the program is not on " << opened.getFileName() << ": " << recentFile.loadFileAsString();
}

// The show opened through a link in another folder, backed up, the program
// killed; started again with the file the link leads to, the backup is
// offered, and the recent list holds the one file once.
TEST_F (AutoSaveAppTest, ABackupMadeThroughALinkIsOfferedByTheRealPath)
{
    juce::File real;
    start ("auto-save-link", testplugins::describe (testplugins::Kind::gain), nullptr, {}, autoSaveEveryMinute(), [&] {
        real = show;
        const auto link = show.getParentDirectory().getSiblingFile ("links").getChildFile ("L.rack2");
        ASSERT_TRUE (link.getParentDirectory().createDirectory());
        ASSERT_TRUE (real.createSymbolicLink (link, true));
        show = link; // what the program is started with
    });

    if (IsSkipped() || HasFatalFailure())
        return;

    addViewSet();

    if (HasFatalFailure())
        return;

    ASSERT_TRUE (app->waitForLogLine ("Saved project", 100000)) << app->getDebugLog().loadFileAsString();

    ASSERT_TRUE (restartAndAnswerTheBackup (real, "Escape")) << "the backup was not offered";

    const auto recent = juce::XmlDocument::parse (app->getSettingsFolder().getChildFile ("RecentProjects.xml"));
    ASSERT_NE (recent, nullptr);
    EXPECT_EQ (recent->getNumChildElements(), 1) << recent->toString();
    EXPECT_EQ (recent->getChildByName ("ProjectFile")->getStringAttribute ("file"), real.getFullPathName());
}
