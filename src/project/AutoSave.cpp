#include "project/AutoSave.h"
#include "project/KsProject.h"
#include "storage/AppSettings.h"
#include "project/files/FileFailure.h"
#include "storage/RegularFile.h"

#include <vector>

namespace
{
    int readBackupCount() { return juce::jmax (0, settings::getInt ("autoSaveCount", 3)); }

    int readIntervalMs() { return juce::jmax (1, settings::getInt ("autoSaveInterval", 3)) * 60000; }

    bool isOpenProjectFile (const juce::File& file) { return file != juce::File() && file.existsAsFile(); }

    // Every backup of the project file that lies in its backup folder and was
    // written after the file itself.
    std::vector<juce::File> findNewerBackups (const juce::File& projectFile)
    {
        std::vector<juce::File> found;

        if (! isOpenProjectFile (projectFile))
            return found;

        const auto prefix = projectFile.getFileNameWithoutExtension() + "_Backup_";
        const auto fileTime = projectFile.getLastModificationTime();

        for (const auto& entry : juce::RangedDirectoryIterator (AutoSave::getBackupFolder (projectFile), false, "*",
                                                               juce::File::findFiles))
        {
            const auto name = entry.getFile().getFileName();

            // Only plain files are offered: a pipe named like a backup would
            // hold the load in open() until something writes to it.
            if (! name.startsWith (prefix) || ! name.endsWith (".rack2") || ! RegularFile::isRegular (entry.getFile()))
                continue;

            const auto number = name.substring (prefix.length(), name.length() - 6);

            if (number.isNotEmpty() && number.containsOnly ("0123456789") && entry.getModificationTime() > fileTime)
                found.push_back (entry.getFile());
        }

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

void AutoSave::timerCallback() { writeBackup(); }

bool AutoSave::writeBackup()
{
    if (suspended)
        return false;

    const auto file = project->getProjectFile();

    if (! isOpenProjectFile (file))
        return false;

    const auto folder = getBackupFolder (file);

    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        backupFailed ("the folder " + folder.getFullPathName() + " could not be created");
        return false;
    }

    const int n = counter++;
    juce::String error;

    // The save writes beside the target and replaces it only when complete,
    // so a failed backup leaves the earlier ones as they were; none of them
    // is given up for it.
    if (! project->writeProject (folder.getChildFile (getBackupFileName (file, n)), false, false, error))
    {
        backupFailed (error);
        return false;
    }

    if (failureShown)
        writeToDebugLog ("Auto-save: backups are written again");

    failureShown = false;

    const auto oldest = folder.getChildFile (getBackupFileName (file, n - backupCount));

    if (n - backupCount > 0 && oldest.existsAsFile())
        oldest.deleteFile();

    return true;
}

void AutoSave::backupFailed (const juce::String& error)
{
    writeToDebugLog ("Auto-save failed: " + error);

    // A full disk fails every interval, mid-show: the user hears of it once,
    // without a box that waits for a click, until a backup works again.
    if (failureShown)
        return;

    failureShown = true;

    if (FileFailure::showAlert != nullptr)
        FileFailure::showAlert ("Auto-save failed", "No backup of the project could be written: " + error
                                                        + "\nThe earlier backups are kept. This is shown again only after a backup has worked.");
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
        backup.deleteFile();
}
