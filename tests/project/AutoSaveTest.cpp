#include "ProjectRig.h"
#include "project/AutoSave.h"

#include <gtest/gtest.h>

using namespace projecttest;

namespace
{
juce::StringArray backupNames (const juce::File& projectFile)
{
    juce::StringArray names;

    for (const auto& file : AutoSave::getBackupFolder (projectFile).findChildFiles (juce::File::findFiles, false))
        names.add (file.getFileName());

    names.sort (true);
    return names;
}

// Files written within the same millisecond cannot be told apart by time.
void makeOlder (const juce::File& file, int minutes)
{
    file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (minutes));
}
} // namespace

TEST (AutoSave, RotationKeepsTheConfiguredCountPerProject)
{
    const struct
    {
        int count;
        juce::StringArray kept;
    } cases[] = {
        { 3, { "Show_Backup_3.rack2", "Show_Backup_4.rack2", "Show_Backup_5.rack2" } },
        { 1, { "Show_Backup_5.rack2" } },
        { 0, {} },
    };

    for (const auto& c : cases)
    {
        ProjectRig rig;
        rig.settings.get().setValue ("autoSaveCount", c.count);
        const auto show = rig.file ("Show.rack2");
        const auto other = rig.file ("Other.rack2");
        ASSERT_TRUE (rig.project().doSaveProject (other, true, false));
        ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
        rig.project().getAutoSave().setEnabled (true);

        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE (rig.project().getAutoSave().writeBackup());

        EXPECT_EQ (backupNames (show), c.kept) << "count " << c.count;
        EXPECT_EQ (rig.project().getAutoSave().getCounter(), 6);
        EXPECT_EQ (rig.project().getProjectFile(), show); // a backup never becomes the project's file
        EXPECT_FALSE (AutoSave::getBackupFolder (show).getChildFile ("Other_Backup_1.rack2").exists());
    }
}

TEST (AutoSave, NothingIsWrittenForAnUnsavedOrClosingProject)
{
    ProjectRig rig;
    rig.addFreeGain();
    EXPECT_FALSE (rig.project().getAutoSave().writeBackup());
    EXPECT_FALSE (AutoSave::getBackupFolder (rig.file ("x.rack2")).exists());

    ASSERT_TRUE (rig.project().doSaveProject (rig.file ("Show.rack2"), true, false));
    rig.project().getAutoSave().setSuspended (true);
    EXPECT_FALSE (rig.project().getAutoSave().writeBackup());
    rig.project().getAutoSave().setSuspended (false);
    EXPECT_TRUE (rig.project().getAutoSave().writeBackup());
}

// A backup that cannot be written costs none of the good ones: the oldest is
// only given up once its successor is on disk.
TEST (AutoSave, AFailedBackupIsReportedAndKeepsTheEarlierOnes)
{
    ProjectRig rig;
    NoticeRecorder notices;
    const auto show = rig.file ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (rig.project().getAutoSave().writeBackup());

    const auto blocked = AutoSave::getBackupFolder (show).getChildFile ("Show_Backup_4.rack2");
    ASSERT_TRUE (blocked.createDirectory());

    EXPECT_FALSE (rig.project().getAutoSave().writeBackup());
    ASSERT_EQ (notices.told.size(), 1);
    EXPECT_TRUE (notices.told[0].startsWith ("Auto-save failed: "));
    EXPECT_TRUE (AutoSave::getBackupFolder (show).getChildFile ("Show_Backup_1.rack2").existsAsFile());

    // The next interval carries on with the next number.
    EXPECT_TRUE (rig.project().getAutoSave().writeBackup());
    EXPECT_TRUE (AutoSave::getBackupFolder (show).getChildFile ("Show_Backup_5.rack2").existsAsFile());
}

TEST (AutoSave, TheCounterTravelsWithTheProjectFile)
{
    ProjectRig rig;
    const auto show = rig.file ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
    rig.project().getAutoSave().writeBackup();
    rig.project().getAutoSave().writeBackup();
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));

    rig.project().getAutoSave().setCounter (1);
    ASSERT_TRUE (rig.project().closeProject (show));
    EXPECT_EQ (rig.project().getAutoSave().getCounter(), 3);
}

// The newest is the one written last: a series left behind by an earlier
// run may carry higher numbers.
TEST (AutoSave, NewestBackupIsTheLatestWrittenOneThatIsNewerThanTheFile)
{
    ProjectRig rig;
    const auto show = rig.file ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
    EXPECT_FALSE (AutoSave::hasNewerBackup (show));
    EXPECT_EQ (AutoSave::getNewestBackup (show), show);

    rig.project().getAutoSave().setCounter (9);
    rig.project().getAutoSave().writeBackup();
    rig.project().getAutoSave().setCounter (2);
    rig.project().getAutoSave().writeBackup();
    const auto folder = AutoSave::getBackupFolder (show);
    makeOlder (folder.getChildFile ("Show_Backup_9.rack2"), 2);
    makeOlder (show, 3);

    EXPECT_TRUE (AutoSave::hasNewerBackup (show));
    EXPECT_EQ (AutoSave::getNewestBackup (show), folder.getChildFile ("Show_Backup_2.rack2"));

    makeOlder (folder.getChildFile ("Show_Backup_2.rack2"), 4);
    makeOlder (folder.getChildFile ("Show_Backup_9.rack2"), 4);
    EXPECT_FALSE (AutoSave::hasNewerBackup (show));

    EXPECT_FALSE (AutoSave::hasNewerBackup (juce::File()));
    EXPECT_FALSE (AutoSave::hasNewerBackup (rig.file ("Gone.rack2")));
}

TEST (AutoSave, OpeningOffersTheNewerBackupAndContinuesInACopyBesideTheOriginal)
{
    const struct
    {
        bool silent;
        bool acceptBackup;
        int expectedPlugins;
    } cases[] = {
        { false, true, 2 },
        { false, false, 1 },
        { true, true, 1 },
    };

    for (const auto& c : cases)
    {
        ProjectRig rig;
        rig.settings.get().setValue ("ShowSaveDialogOnClose", false);
        rig.settings.get().setValue ("silentProjectLoad", c.silent);
        const auto show = rig.file ("Show.rack2");
        rig.addFreeGain();
        ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
        rig.addFreeGain();
        ASSERT_TRUE (rig.project().getAutoSave().writeBackup());
        makeOlder (show, 1);

        // A file already in the copy's place is left alone.
        const auto occupant = rig.file ("Show_Backup_1.rack2");
        ASSERT_TRUE (occupant.replaceWithText ("mine"));

        rig.user.yesNoAnswer = c.acceptBackup;
        rig.user.asked.clear();
        ASSERT_TRUE (rig.project().closeProject (show));

        EXPECT_EQ (rig.user.asked, c.silent ? juce::StringArray() : juce::StringArray ("Load From Backup?"));
        EXPECT_EQ (rig.numPlugins(), c.expectedPlugins);
        EXPECT_EQ (occupant.loadFileAsString(), "mine");
        EXPECT_TRUE (AutoSave::getBackupFolder (show).getChildFile ("Show_Backup_1.rack2").existsAsFile());

        const auto current = rig.project().getProjectFile();

        if (c.expectedPlugins == 2)
        {
            EXPECT_EQ (current.getParentDirectory(), rig.folder);
            EXPECT_NE (current, show);
            EXPECT_NE (current, occupant);
            EXPECT_TRUE (current.existsAsFile());
        }
        else
        {
            EXPECT_EQ (current, show);
        }
    }
}

TEST (AutoSave, DiscardingChangesOnCloseDeletesOnlyTheBackupsOfThoseChanges)
{
    ProjectRig rig;
    const auto show = rig.file ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
    ASSERT_TRUE (rig.project().getAutoSave().writeBackup());
    const auto folder = AutoSave::getBackupFolder (show);
    makeOlder (folder.getChildFile ("Show_Backup_1.rack2"), 5);
    makeOlder (show, 1);

    rig.addFreeGain();
    ASSERT_TRUE (rig.project().getAutoSave().writeBackup());
    rig.user.closeAnswer = Answer::no;
    ASSERT_TRUE (rig.project().closeProject());

    EXPECT_EQ (backupNames (show), juce::StringArray ("Show_Backup_1.rack2"));
}

// Reopening the project from its backup while giving up the changes: the
// backup chosen is one of those given up, and must still be opened.
TEST (AutoSave, TheBackupChosenToOpenSurvivesDiscardingTheChanges)
{
    ProjectRig rig;
    const auto show = rig.file ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
    rig.addFreeGain();
    ASSERT_TRUE (rig.project().getAutoSave().writeBackup());
    makeOlder (show, 1);

    rig.user.yesNoAnswer = true;
    rig.user.closeAnswer = Answer::no;
    rig.user.asked.clear();
    ASSERT_TRUE (rig.project().closeProject (show));

    EXPECT_EQ (rig.user.asked, juce::StringArray ("Load From Backup?", "Save Project?"));
    EXPECT_EQ (rig.numPlugins(), 1);
    EXPECT_EQ (rig.project().getProjectFile(), rig.file ("Show_Backup_1.rack2"));
    EXPECT_TRUE (backupNames (show).isEmpty());
}

// The settings are followed as they change, as the options would change them;
// a change elsewhere in the settings leaves auto-save as it is.
TEST (AutoSave, FollowsItsSettingsAsTheyChange)
{
    ProjectRig rig;
    auto& autoSave = rig.project().getAutoSave();
    auto& store = rig.settings.get();
    auto change = [&store] (const char* key, const juce::var& value)
    {
        store.setValue (key, value);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // the store tells of it by a message
    };
    ASSERT_FALSE (autoSave.isEnabled());

    change ("autoSaveEnable", true);
    EXPECT_TRUE (autoSave.isEnabled());
    EXPECT_EQ (autoSave.getIntervalMs(), 3 * 60000);

    change ("autoSaveInterval", 7);
    EXPECT_EQ (autoSave.getIntervalMs(), 7 * 60000);
    change ("autoSaveCount", 5);
    EXPECT_EQ (autoSave.getBackupCount(), 5);

    // What the options do not own: a direct switch stays as it was set.
    autoSave.setEnabled (false);
    change ("PROJECTLOADING", true);
    EXPECT_FALSE (autoSave.isEnabled());

    autoSave.setEnabled (true);
    change ("autoSaveEnable", false);
    EXPECT_FALSE (autoSave.isEnabled());
    EXPECT_EQ (autoSave.getIntervalMs(), 0);
}

// A run that ended without saving (killed, say) left backups newer than the
// file. "No" to loading them opens the saved file, and neither the next
// run's backups nor its discarded changes cost them; a save of the project
// gives them up to the rotation.
TEST (AutoSave, BackupsOfAnUnsavedRunSurviveANoUntilTheProjectIsSaved)
{
    ProjectRig rig;
    rig.settings.get().setValue ("ShowSaveDialogOnClose", false);
    const auto show = rig.file ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
    makeOlder (show, 2);
    rig.addGainInChain();
    ASSERT_TRUE (rig.project().getAutoSave().writeBackup());
    ASSERT_TRUE (rig.project().getAutoSave().writeBackup());
    const auto folder = AutoSave::getBackupFolder (show);
    const auto unsaved = readProject (folder.getChildFile ("Show_Backup_2.rack2"));

    // The next run opens the show and answers "No".
    rig.user.yesNoAnswer = false;
    ASSERT_TRUE (rig.project().closeProject (show));
    ASSERT_EQ (rig.user.asked, juce::StringArray ("Load From Backup?"));
    EXPECT_TRUE (rig.user.yesNoTexts[0].contains ("No opens the file as it was saved; the backups stay in the folder \"AutoBackup\""))
        << rig.user.yesNoTexts[0];
    ASSERT_EQ (rig.numChains(), 0);

    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE (rig.project().getAutoSave().writeBackup());

    EXPECT_EQ (backupNames (show), juce::StringArray ({ "Show_Backup_1.rack2", "Show_Backup_2.rack2", "Show_Backup_5.rack2",
                                                        "Show_Backup_6.rack2", "Show_Backup_7.rack2" }));
    EXPECT_TRUE (readProject (folder.getChildFile ("Show_Backup_2.rack2")).isEquivalentTo (unsaved));

    // Giving up this run's changes gives up this run's backups only.
    rig.project().setChanged();
    rig.user.closeAnswer = Answer::no;
    rig.settings.get().setValue ("ShowSaveDialogOnClose", true);
    ASSERT_TRUE (rig.project().closeProject());
    EXPECT_EQ (backupNames (show), juce::StringArray ({ "Show_Backup_1.rack2", "Show_Backup_2.rack2" }));

    // Offered again, and gone once the project is saved and backed up anew.
    rig.user.asked.clear();
    ASSERT_TRUE (rig.project().closeProject (show));
    EXPECT_EQ (rig.user.asked, juce::StringArray ("Load From Backup?"));
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (rig.project().getAutoSave().writeBackup());

    EXPECT_EQ (backupNames (show), juce::StringArray ({ "Show_Backup_3.rack2", "Show_Backup_4.rack2", "Show_Backup_5.rack2" }));
}

// Each interval backs up a change since the last backup or save, and nothing
// else. After a killed run, the next run that opens the saved show and
// changes nothing writes no backup, so the killed run's work stays the
// newest backup offered, should this run end the same way.
TEST (AutoSave, AnIntervalBacksUpOnlyWhatChangedSinceTheLastBackupOrSave)
{
    ProjectRig rig;
    rig.settings.get().setValue ("ShowSaveDialogOnClose", false);
    const auto show = rig.file ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
    makeOlder (show, 2);
    auto& autoSave = rig.project().getAutoSave();

    EXPECT_FALSE (autoSave.backUpIfChanged()) << "unchanged since the save";
    rig.addFreeGain();
    EXPECT_TRUE (autoSave.backUpIfChanged());
    EXPECT_FALSE (autoSave.backUpIfChanged()) << "unchanged since the last backup";
    rig.addGainInChain();
    EXPECT_TRUE (autoSave.backUpIfChanged());
    EXPECT_EQ (backupNames (show), juce::StringArray ({ "Show_Backup_1.rack2", "Show_Backup_2.rack2" }));
    EXPECT_EQ (autoSave.getCounter(), 3);
    const auto work = AutoSave::getBackupFolder (show).getChildFile ("Show_Backup_2.rack2");
    const auto held = readProject (work);
    makeOlder (AutoSave::getBackupFolder (show).getChildFile ("Show_Backup_1.rack2"), 1);

    // Killed here. The next run opens the saved show, answers "No" and
    // changes nothing.
    rig.user.yesNoAnswer = false;
    ASSERT_TRUE (rig.project().closeProject (show));
    ASSERT_EQ (rig.numPlugins(), 0);

    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (autoSave.backUpIfChanged()) << "interval " << i;

    EXPECT_EQ (backupNames (show), juce::StringArray ({ "Show_Backup_1.rack2", "Show_Backup_2.rack2" }));
    EXPECT_EQ (AutoSave::getNewestBackup (show), work);
    EXPECT_TRUE (readProject (work).isEquivalentTo (held));
}

// A show opened through a symbolic link is the file it leads to: its backups,
// the recent list and its saves go by the real path, so a backup made under
// one name is offered under the other and the link stays a link.
TEST (AutoSave, AShowOpenedThroughALinkIsKnownByItsRealPath)
{
    for (const bool openByLink : { true, false })
    {
        SCOPED_TRACE (openByLink ? "opened by the link" : "opened by the file");
        ProjectRig rig;
        rig.settings.get().setValue ("ShowSaveDialogOnClose", false);
        ASSERT_TRUE (rig.file ("shows").createDirectory() && rig.file ("links").createDirectory());
        const auto real = rig.file ("shows/R5.rack2");
        const auto link = rig.file ("links/L.rack2");
        ASSERT_TRUE (rig.project().doSaveProject (real, true, false));
        ASSERT_TRUE (real.createSymbolicLink (link, true));
        makeOlder (real, 2);

        ASSERT_TRUE (rig.project().closeProject (openByLink ? link : real));
        EXPECT_EQ (rig.project().getProjectFile(), real);
        EXPECT_EQ (rig.project().getRecentProjectNames(), juce::StringArray ("R5"));

        rig.addFreeGain();
        ASSERT_TRUE (rig.project().getAutoSave().writeBackup());
        EXPECT_TRUE (AutoSave::getBackupFolder (real).getChildFile ("R5_Backup_1.rack2").existsAsFile());

        for (const auto& opened : { real, link })
        {
            rig.user.asked.clear();
            rig.user.yesNoAnswer = false;
            ASSERT_TRUE (rig.project().closeProject (opened));
            EXPECT_EQ (rig.user.asked, juce::StringArray ("Load From Backup?")) << opened.getFullPathName();
        }

        rig.addFreeGain();
        ASSERT_TRUE (rig.project().saveProject());
        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (readProject (link).getChildWithName ("Plugins").getNumChildren(), 1);
        EXPECT_EQ (rig.project().getRecentProjectNames(), juce::StringArray ("R5"));
    }
}
