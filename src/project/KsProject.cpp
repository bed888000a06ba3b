/*
 * Saves a project to its file and decides when waiting change messages reach their listeners. A
 * save builds a tree from the data module, writes it and, if the file becomes the current one,
 * updates the project's file, recent list and changed state. The counters ownChanges and playing
 * are raised by scope objects that deliver waiting messages before lowering them, so listeners can
 * tell during which work a change arose. These scopes and the save share deliverPendingChanges,
 * which needs the data module's managers to exist.
 */
#include "project/KsProject.h"
#include "project/AutoSave.h"
#include "project/DataModule.h"
#include "project/files/FileFailure.h"
#include "project/ProjectDialogs.h"
#include "project/files/ProjectStream.h"
#include "storage/SafeValueTreeFile.h"
#include "storage/RegularFile.h"
#include "storage/AppSettings.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "processors/chains/ChainManager.h"

KsProject::KsProject (DataModule* owner)
    : dataModule (owner), autoSave (std::make_unique<AutoSave> (this)), fileLimits (ProjectStream::limits())
{
    loadLogger.onStep = [] (const juce::String& step) { ProjectDialogs::showProgress (step); };
}

KsProject::~KsProject() = default;

juce::String KsProject::getProjectName() const
{
    // The file is looked up on disk at each call, so a project whose file was moved or deleted
    // also shows as "No Project".
    return projectFile.existsAsFile() ? projectFile.getFileNameWithoutExtension() : juce::String ("No Project");
}

void KsProject::setSetBypassWhenEnabled (bool shouldFollow)
{
    setBypassWhenEnabled = shouldFollow;
    sendChangeMessage();
}

void KsProject::setUseSIPmode (bool shouldSoloInPlace)
{
    useSIPmode = shouldSoloInPlace;
    sendChangeMessage();
}

void KsProject::writeSettings (juce::ValueTree& projectTree) const
{
    projectTree.setProperty ("setBypassWhenEnabled", setBypassWhenEnabled, nullptr);
    projectTree.setProperty ("useSIPmode", useSIPmode, nullptr);
}

// Missing properties turn both options off and start the auto-save counter at 1. Unlike the
// setters, this sends no change message.
void KsProject::readSettings (const juce::ValueTree& projectTree)
{
    setBypassWhenEnabled = projectTree.getProperty ("setBypassWhenEnabled", false);
    useSIPmode = projectTree.getProperty ("useSIPmode", false);
    autoSave->setCounter (projectTree.getProperty ("AutoSaveCounter", 1));
}

KsProject::OwnChanges::OwnChanges (KsProject& p) : project (p) { ++project.ownChanges; }

KsProject::OwnChanges::~OwnChanges()
{
    // Delivered while the count is still raised, so listeners see ownChanges above zero for
    // messages caused within this scope; lowering it first would make them look like other
    // changes.
    project.deliverPendingChanges();
    --project.ownChanges;
}

KsProject::Playing::Playing (DataModule* data) : project (data != nullptr ? data->getProject() : nullptr)
{
    if (project == nullptr)
        return;

    // Changes made before playing are delivered while the count is still 0, so they are not taken
    // for changes made by playing. Inside an OwnChanges scope they wait for that scope to deliver
    // them.
    if (project->playing == 0 && project->ownChanges == 0)
        project->deliverPendingChanges();

    ++project->playing;
}

KsProject::Playing::~Playing()
{
    if (project == nullptr)
        return;

    // Only the outermost scope settles: with two nested, the inner one takes the count from 2 to 1
    // and delivers nothing, and the outer one delivers at 1, counts one play and goes to 0.
    if (project->playing == 1)
    {
        project->deliverPendingChanges();
        ++project->playedCount;
    }

    --project->playing;
}

// Every broadcaster the project listens to (the data module registers it).
void KsProject::deliverPendingChanges()
{
    // dispatchPendingMessages calls the listeners synchronously if a message is waiting and
    // otherwise does nothing, so their callbacks have run when this method returns.
    auto* core = dataModule->getAudioCore();
    core->dispatchPendingMessages();
    core->getRouter()->dispatchPendingMessages();
    core->getChainManager()->dispatchPendingMessages();
    dataModule->getCueListManager()->dispatchPendingMessages();
}

bool KsProject::doSaveProject (const juce::File& file, bool makeCurrent, bool isTemplate)
{
    juce::String error;

    if (writeProject (file, makeCurrent, isTemplate, error))
        return true;

    FileFailure::report ("Can't save project", file.getFullPathName() + "\n" + error);
    return false;
}

// Leaves the error text to the caller and shows nothing; doSaveProject is the variant that reports
// it to the user.
bool KsProject::writeProject (const juce::File& file, bool makeCurrent, bool isTemplate, juce::String& error)
{
    writeToDebugLog ("doSaveProject");
    return writeProjectTree (createProjectTree (isTemplate), file, makeCurrent, error);
}

juce::ValueTree KsProject::createProjectTree (bool isTemplate)
{
    return ProjectStream::create (*dataModule, { description, isTemplate, fixGainBug, carriedSections, &leftOut });
}

bool KsProject::writeProjectTree (const juce::ValueTree& tree, const juce::File& chosen, bool makeCurrent, juce::String& error)
{
    // Written through a link to the file it names: the save replaces its
    // target, and would replace the link itself with a file of its own.
    const auto file = RegularFile::realPath (chosen);

    // A failed write returns before any project state changes, so the current file, the recent
    // list and the changed mark stay as they were.
    if (! SafeValueTreeFile::write (tree, file, error, fileLimits))
    {
        writeToDebugLog ("Project not saved to " + file.getFullPathName() + ": " + error);
        return false;
    }

    if (makeCurrent)
    {
        // Taken from the tree just written, not from the device; a tree without project settings
        // gives 0.
        showBufferSize = (int) tree.getChildWithName ("projectSettings").getProperty ("BufferSize", 0);
        noteDeviceBufferSize();

        // Saved at the size the device runs at: no longer a mismatch.
        if (dataModule->getAudioCore()->isDeviceRunning())
            tellBufferSizeMismatch ({});

        projectFile = file;
        recentProjects.add (file);
        // The file holds every change made until now, those whose messages
        // are still on their way too: delivered later, they would mark the
        // show just saved as changed.
        deliverPendingChanges();
        clearChanged();
        sendChangeMessage();
    }

    writeToDebugLog ("Saved project");
    return true;
}

// Copies the root's properties only, not its child trees, and JUCE drops properties of the
// destination that the file lacks. An unreadable file leaves the destination untouched.
void KsProject::readProjectTree (const juce::File& file, juce::ValueTree& destination)
{
    juce::String error;
    const auto tree = ProjectStream::read (file, error);

    if (tree.isValid())
        destination.copyPropertiesFrom (tree, nullptr);
}

juce::File KsProject::getTemplatesFolder()
{
    return getSettingsFolderFile ("Templates");
}
