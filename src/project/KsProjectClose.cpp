#include "project/KsProject.h"
#include "project/PluginWindowHost.h"
#include "project/WorkspaceHost.h"
#include "project/WorkspaceManager.h"
#include "project/AutoSave.h"
#include "project/DataModule.h"
#include "project/ProjectDialogs.h"
#include "project/files/ProjectStream.h"
#include "storage/RegularFile.h"
#include "storage/SafeValueTreeFile.h"
#include "storage/AppSettings.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "engine/midi/MidiHandler.h"
#include "processors/plugins/pluginSelection.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // Files larger than this show their reading in the progress window.
    constexpr juce::int64 showReadingFromBytes = 32 * 1024 * 1024;

    // Lets pending user-interface work finish against the old rig.
    void pumpMessages (int milliseconds)
    {
        if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
            mm->runDispatchLoopUntil (milliseconds);
    }
} // namespace

// A file to open is read before anything closes: a file that cannot be
// loaded must not cost the user the project that is running.
juce::ValueTree KsProject::readFileToOpen (const juce::File& file) const
{
    const auto refuse = [&file] (const juce::String& reason, const juce::String& toldToUser)
    {
        writeToDebugLog ("Can't load project: " + file.getFullPathName() + ": " + reason);

        if (! settings::getBool ("silentProjectLoad", false))
            ProjectDialogs::warn ("Can't load project", toldToUser);

        return juce::ValueTree();
    };

    const auto name = file.getFileNameWithoutExtension();

    // A pipe or a device is refused before anything opens it: opening a
    // pipe waits for a writer, and a device never ends.
    if (! RegularFile::isRegular (file) || ! juce::FileInputStream (file).openedOk())
        return refuse ("it could not be accessed", "The project " + name + " can not be loaded. The file could not be accessed");

    // Told by its size alone: reading that much first would hold the
    // program for as long as the disk takes, only to refuse it then.
    if (file.getSize() > fileLimits.maxBytes)
        return refuse ("it is larger than " + RegularFile::describeSize (fileLimits.maxBytes),
                       "The file " + name + " can not be loaded. It is larger than "
                           + RegularFile::describeSize (fileLimits.maxBytes) + ", the most a project file may hold");

    // A large file takes a while to read, from a slow disk a long while: the
    // progress window tells how far the reading is.
    double shown = -1.0;
    std::function<void (double)> showDone;

    if (file.getSize() > showReadingFromBytes)
        showDone = [&shown] (double done)
        {
            if (done < shown + 0.01 && done < 1.0)
                return;

            shown = done;
            ProjectDialogs::showProgressDone ("Reading project", done);
        };

    juce::String error;
    auto tree = ProjectStream::read (file, error, fileLimits, showDone);

    if (shown >= 0.0)
        ProjectDialogs::showProgress ({});

    if (! tree.isValid() && error.startsWith (SafeValueTreeFile::tooLargeToHold))
        return refuse (error, "The file " + name + " can not be loaded. It is too large for the program to hold: "
                                  + error.fromFirstOccurrenceOf (": ", false, false));

    if (! tree.isValid())
        return refuse (error, "The file " + name + " can not be loaded. Not a valid project file");

    return tree;
}

bool KsProject::closeProject (const juce::File& requestedFile)
{
    writeToDebugLog ("Closing Project");

    // One file is one project whatever link led to it: its backups, the
    // recent list and every save go by its real path (a save through a link
    // would replace the link with a file of its own).
    const auto fileToOpen = RegularFile::realPath (requestedFile);

    juce::ValueTree toLoad;
    bool discardBackups = false;
    const auto fileToRead = chooseFileToRead (fileToOpen);

    // A file that has gone (deleted or moved since it was chosen) is refused
    // like an unreadable one, rather than closing the project for nothing.
    if (fileToOpen != juce::File())
    {
        toLoad = readFileToOpen (fileToRead);

        if (! toLoad.isValid())
            return false;
    }

    if (hasChanged && settings::getBool ("ShowSaveDialogOnClose", true))
    {
        const auto answer = ProjectDialogs::askYesNoCancel ("Save Project?", "Do you want to save the changes to the current project?");

        if (answer == ProjectDialogs::Answer::cancel)
            return false;

        // A save the user cancelled in the file chooser, or one that failed,
        // abandons the close: the changes would be lost otherwise.
        if (answer == ProjectDialogs::Answer::yes && ! saveProject())
            return false;

        // Reopening the file just saved: what was read before the save is
        // out of date, and loading it would put the old rig under the new
        // file for the next save to write over the changes.
        if (answer == ProjectDialogs::Answer::yes && fileToRead == fileToOpen && fileToOpen == projectFile)
        {
            toLoad = readFileToOpen (fileToOpen);

            if (! toLoad.isValid())
                return false;
        }

        discardBackups = answer == ProjectDialogs::Answer::no;
    }

    // A backup stays where it is, as the rotation will delete it in time;
    // the project continues in a copy beside the original.
    auto fileToLoad = fileToOpen;

    if (toLoad.isValid() && fileToRead != fileToOpen && ! copyBackupBesideOriginal (fileToRead, fileToOpen, fileToLoad))
        return false;

    // The user gave up the changes, and with them the backups taken of them:
    // none of those should be offered at the next open. Only now, as the
    // backup chosen to open may be one of them.
    if (discardBackups)
        autoSave->deleteNewerBackups (projectFile);

    autoSave->setSuspended (true);
    closing = true;
    replaceRig (toLoad, fileToLoad);

    // A device that came while the project loaded is compared with it now.
    if (savedDevice.pending)
        compareWithRunningDevice();

    clearChanged();
    closing = false;
    autoSave->setSuspended (false);
    return true;
}

void KsProject::replaceRig (const juce::ValueTree& toLoad, const juce::File& fileToLoad)
{
    const OwnChanges own (*this);

    // The close and the load run the message loop now and then (the pumps
    // here, a plug-in that runs one while it goes or comes, the load's own
    // questions): a key, a click or a command taken then would edit the show
    // that goes, or the one that comes before its load has set it. They are
    // refused until the project is open.
    struct NoInput
    {
        explicit NoInput (Shell* s) : shell (s)
        {
            if (shell != nullptr)
                shell->setTakingInput (false);
        }

        ~NoInput()
        {
            if (shell != nullptr)
                shell->setTakingInput (true);
        }

        Shell* const shell;
    } const noInput (shell);

    // Closing a large show takes a while: the user sees what is going on,
    // in the window the load that may follow goes on in.
    ProjectDialogs::showProgress ("Closing project");
    pumpMessages (100);

    doCloseProject();

    if (! toLoad.isValid())
        ProjectDialogs::showProgress ({});

    projectFile = juce::File();
    pluginMissing = false;
    fixGainBug = false;
    description.clear();
    carriedSections = {};
    leftOut.clear();
    ProjectDialogs::retell (missingAudioTitle, toldMissingAudio, {});

    if (toLoad.isValid())
        loadProject (toLoad, fileToLoad);
    else
        patchNewProject();

    autoSave->projectOpened (projectFile);
}

void KsProject::startEmptyProject()
{
    doCloseProject();
    patchNewProject();
}

void KsProject::patchNewProject()
{
    const OwnChanges own (*this);
    dataModule->applyAudioCueDefaultPatch();
}

juce::File KsProject::chooseFileToRead (const juce::File& opened) const
{
    if (settings::getBool ("silentProjectLoad", false) || ! AutoSave::hasNewerBackup (opened))
        return opened;

    // "No" must not cost the backup: a user may answer it to look at the
    // saved show first.
    if (! ProjectDialogs::askYesNo ("Load From Backup?",
                                    "A more recent backup project exists then the file you are loading.\nDo you want to load the backup?"
                                    "\n\nNo opens the file as it was saved; the backups stay in the folder \""
                                        + AutoSave::getBackupFolder (opened).getFileName() + "\" beside it until the project is saved."))
        return opened;

    return AutoSave::getNewestBackup (opened);
}

bool KsProject::copyBackupBesideOriginal (const juce::File& backup, const juce::File& original, juce::File& copy) const
{
    copy = original.getSiblingFile (backup.getFileName());

    if (copy.exists())
        copy = copy.getNonexistentSibling();

    // Written beside its target and moved into place when complete.
    juce::TemporaryFile temporary (copy);

    if (backup.copyFileTo (temporary.getFile()) && temporary.overwriteTargetFileWithTemporary())
        return true;

    writeToDebugLog ("Can't load project: " + backup.getFullPathName() + " could not be copied to " + copy.getFullPathName());

    if (! settings::getBool ("silentProjectLoad", false))
        ProjectDialogs::warn ("Can't load project", "The backup " + backup.getFileNameWithoutExtension()
                                                        + " could not be copied beside the project file " + original.getFileName());

    return false;
}

bool KsProject::doCloseProject()
{
    writeToDebugLog ("doCloseProject");
    const OwnChanges own (*this);

    // The windows close before their plug-ins go; one empty view set stays.
    if (auto* windows = dataModule->getPluginWindows())
    {
        windows->hideAllPluginWindows();
        windows->clearViewSets();
        windows->deliverPendingChanges();
    }

    // The workspaces arrange this project's view sets and panels: the next
    // project starts without them, and one stored without any keeps none.
    if (auto* workspaces = getWorkspaceManagerOf (dataModule->getUiComponent()))
        workspaces->loadFromValueTree (juce::ValueTree ("Workspaces"));

    dataModule->getProcessorSelection()->deselectAll();
    dataModule->getProcessorSelection()->dispatchPendingMessages();
    pumpMessages (50);

    dataModule->clearAll();
    savedDevice = {};
    showBufferSize = 0;
    tellBufferSizeMismatch ({}); // told of the show that closed

    auto* core = dataModule->getAudioCore();
    core->loadDefaultUserLabels();

    auto* midi = core->getMidiHandler();
    midi->removeAllInputDevices();
    midi->removeAllOutputDevices();

    if (! midi->loadDefaultSetup())
        midi->createDevicesForAllPorts();

    midi->sendSynchronousChangeMessage();

    core->resetTempoSettings();

    sendChangeMessage();
    clearChanged();
    dataModule->getCueListManager()->reset();
    dataModule->getCueListManager()->startProcessing();

    writeToDebugLog ("doCloseProject-Done");
    return true;
}

void KsProject::newEmptyProject()
{
    if (! closeProject())
        return;

    const OwnChanges own (*this);
    dataModule->getAudioCore()->resumeProcessing();
    clearChanged();
    sendChangeMessage();
    dataModule->getMidiHandler()->sendSynchronousChangeMessage();
}
