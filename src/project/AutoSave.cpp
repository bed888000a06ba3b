#include "project/AutoSave.h"
#include "project/KsProject.h"
#include "storage/AppSettings.h"
#include "project/ProjectDialogs.h"
#include "project/files/ProjectStream.h"
#include "storage/RegularFile.h"

#include <algorithm>
#include <vector>

namespace
{
    int readBackupCount() { return juce::jmax (0, settings::getInt ("autoSaveCount", 3)); }

    int readIntervalMs() { return juce::jmax (1, settings::getInt ("autoSaveInterval", 3)) * 60000; }

    bool isOpenProjectFile (const juce::File& file) { return file != juce::File() && file.existsAsFile(); }

    const juce::String noticeTitle ("Auto-save failed");

    struct Backup
    {
        juce::File file;
        int number = 0;
    };

    // Every backup of the project file that lies in its backup folder, by
    // name, whatever its number.
    std::vector<Backup> findBackups (const juce::File& projectFile)
    {
        std::vector<Backup> found;
        const auto prefix = projectFile.getFileNameWithoutExtension() + "_Backup_";

        for (const auto& entry : juce::RangedDirectoryIterator (AutoSave::getBackupFolder (projectFile), false, "*",
                                                               juce::File::findFiles))
        {
            const auto name = entry.getFile().getFileName();

            // Only plain files are offered: a pipe named like a backup would
            // hold the load in open() until something writes to it.
            if (! name.startsWith (prefix) || ! name.endsWith (".rack2") || ! RegularFile::isRegular (entry.getFile()))
                continue;

            const auto number = name.substring (prefix.length(), name.length() - 6);

            if (number.isNotEmpty() && number.length() < 10 && number.containsOnly ("0123456789"))
                found.push_back ({ entry.getFile(), number.getIntValue() });
        }

        return found;
    }

    // Every backup of the project file written after the file itself. A file
    // opened through a link has its backups under its real name.
    std::vector<juce::File> findNewerBackups (const juce::File& opened)
    {
        std::vector<juce::File> found;
        const auto projectFile = RegularFile::realPath (opened);

        if (! isOpenProjectFile (projectFile))
            return found;

        const auto fileTime = projectFile.getLastModificationTime();

        for (const auto& backup : findBackups (projectFile))
            if (backup.file.getLastModificationTime() > fileTime)
                found.push_back (backup.file);

        return found;
    }
} // namespace

AutoSave::AutoSave (KsProject* owner) : project (owner)
{
    seen = Seen::read();
    backupCount = readBackupCount();
    setEnabled (seen.enable);
    settings::getChangeBroadcaster().addChangeListener (this);
}

AutoSave::~AutoSave()
{
    settings::getChangeBroadcaster().removeChangeListener (this);
    stopTimer();
}

AutoSave::Seen AutoSave::Seen::read()
{
    return { settings::getBool ("autoSaveEnable", false), settings::getInt ("autoSaveInterval", 3), settings::getInt ("autoSaveCount", 3) };
}

void AutoSave::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto now = Seen::read();

    if (now == seen)
        return;

    const bool enableChanged = now.enable != seen.enable;
    seen = now;

    if (enableChanged)
        setEnabled (now.enable);
    else
        settingsChanged();
}

void AutoSave::restartTimer()
{
    stopTimer();
    backupCount = readBackupCount();

    if (enabled && ! suspended)
        startTimer (readIntervalMs());
}

void AutoSave::setEnabled (bool shouldBeEnabled)
{
    enabled = shouldBeEnabled;
    restartTimer();
}

void AutoSave::settingsChanged()
{
    if (enabled)
        restartTimer();
}

void AutoSave::setSuspended (bool shouldBeSuspended)
{
    suspended = shouldBeSuspended;
    restartTimer();
}

void AutoSave::timerCallback() { backUpIfChanged(); }

void AutoSave::projectOpened (const juce::File& projectFile)
{
    keptFor = projectFile;
    kept.clear();
    lastBackupOf = lastBackup = juce::File();
    lastStream = {};

    if (! isOpenProjectFile (projectFile))
        return;

    for (const auto& backup : findNewerBackups (projectFile))
        kept.add (backup);

    // Numbered beyond every backup of the file: the file's counter is the one
    // of its last save, and the run that crashed since went on from there.
    for (const auto& backup : findBackups (projectFile))
        counter = juce::jmax (counter, backup.number + 1);
}

bool AutoSave::isKeptFromEarlierRun (const juce::File& backup, const juce::File& projectFile) const
{
    // A save makes them older than the file: what they held is given up then.
    return projectFile == keptFor && kept.contains (backup)
           && backup.getLastModificationTime() > projectFile.getLastModificationTime();
}

bool AutoSave::writeBackup() { return backUp (false); }

bool AutoSave::backUpIfChanged() { return backUp (true); }

bool AutoSave::backUp (bool onlyChanges)
{
    if (suspended)
        return false;

    const auto file = project->getProjectFile();

    if (! isOpenProjectFile (file))
        return false;

    if (onlyChanges && ! project->hasUnsavedChanges())
    {
        writeToDebugLog ("Auto-save: nothing changed since the project was opened or saved");
        return false;
    }

    const auto folder = getBackupFolder (file);

    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        backupFailed ("the folder " + folder.getFullPathName() + " could not be created");
        return false;
    }

    // The stream carries the number of the next backup.
    const int n = counter++;
    const auto tree = project->createProjectTree (false);

    // A backup of what the last one already holds would only outdate it,
    // and with it the backups that hold earlier states.
    if (onlyChanges && lastBackupOf == file && lastBackup.existsAsFile()
        && lastBackup.getLastModificationTime() > file.getLastModificationTime() && ProjectStream::holdSameShow (tree, lastStream))
    {
        counter = n;
        writeToDebugLog ("Auto-save: nothing changed since the last backup");
        return false;
    }

    const auto target = folder.getChildFile (getBackupFileName (file, n));
    juce::String error;

    // The save writes beside the target and replaces it only when complete,
    // so a failed backup leaves the earlier ones as they were; none of them
    // is given up for it.
    if (! project->writeProjectTree (tree, target, false, error))
    {
        backupFailed (error);
        return false;
    }

    lastBackupOf = file;
    lastBackup = target;
    lastStream = tree;

    if (toldFailure.isNotEmpty())
    {
        writeToDebugLog ("Auto-save: backups are written again");
        ProjectDialogs::untell (noticeTitle, toldFailure);
        toldFailure.clear();
    }

    rotate (file, target);
    return true;
}

void AutoSave::rotate (const juce::File& projectFile, const juce::File& written)
{
    // The most recent few stay, the one just written first, by when they
    // were written: the numbers of intervals that failed (a full disk) are
    // missing, and counting numbers back would give up the backups the
    // failure notice said were kept. Every older one goes, also numbers an
    // earlier run skipped or left behind. Those an earlier run left unsaved
    // stay until the project is saved.
    struct Dated
    {
        juce::File file;
        juce::Time written;
        int number;
    };

    std::vector<Dated> series;

    for (const auto& backup : findBackups (projectFile))
        if (backup.file != written && ! isKeptFromEarlierRun (backup.file, projectFile))
            series.push_back ({ backup.file, backup.file.getLastModificationTime(), backup.number });

    // Files written within one millisecond are told apart by their numbers.
    std::sort (series.begin(), series.end(), [] (const Dated& a, const Dated& b)
               { return a.written != b.written ? a.written > b.written : a.number > b.number; });

    if (backupCount <= 0)
        written.deleteFile();

    for (size_t i = (size_t) juce::jmax (0, backupCount - 1); i < series.size(); ++i)
        series[i].file.deleteFile();
}

void AutoSave::backupFailed (const juce::String& error)
{
    // A full disk fails every interval, mid-show: the user is told once, in
    // the notice window that holds nothing up, until a backup works again.
    // A box would take the keys and the mouse from the GO until clicked.
    if (toldFailure.isNotEmpty())
    {
        writeToDebugLog (noticeTitle + ": " + error);
        return;
    }

    toldFailure = "No backup of the project could be written: " + error + ". The earlier backups are kept.";
    ProjectDialogs::tell (noticeTitle, toldFailure);
}

juce::File AutoSave::getBackupFolder (const juce::File& projectFile)
{
    return projectFile.getParentDirectory().getChildFile ("AutoBackup");
}

juce::String AutoSave::getBackupFileName (const juce::File& projectFile, int n)
{
    return projectFile.getFileNameWithoutExtension() + "_Backup_" + juce::String (n) + ".rack2";
}

juce::File AutoSave::getNewestBackup (const juce::File& projectFile)
{
    auto newest = projectFile;

    for (const auto& backup : findNewerBackups (projectFile))
        if (newest == projectFile || backup.getLastModificationTime() > newest.getLastModificationTime())
            newest = backup;

    return newest;
}

bool AutoSave::hasNewerBackup (const juce::File& projectFile)
{
    return ! findNewerBackups (projectFile).empty();
}

void AutoSave::deleteNewerBackups (const juce::File& projectFile)
{
    for (const auto& backup : findNewerBackups (projectFile))
        if (! isKeptFromEarlierRun (backup, RegularFile::realPath (projectFile)))
            backup.deleteFile();
}
