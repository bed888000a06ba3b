#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "processors/ProcessorAddRemoveListener.h"

#include <memory>

#include "project/LeftOutParts.h"
#include "project/ProjectLoadLogger.h"
#include "project/RecentProjects.h"
#include "storage/SafeValueTreeFile.h"

class AutoSave;
class DataModule;
class UiComponent;

// The open project: its file, whether the rig has unsaved changes, its
// settings, and every file-level operation on the rig as a whole (new, open,
// save, save as, template, rename, close with the save question). Questions
// go through ProjectDialogs. Message thread only; the dialogs and the short
// message-loop pumps of a close run nested message loops, which is why a
// save requested meanwhile is ignored, and why a close or a load delivers the
// change messages it caused before it ends: those are its own, and every one
// that comes after it is the user's.
class KsProject : public juce::ChangeListener,
                  public ProcessorAddRemoveListener,
                  public juce::ChangeBroadcaster
{
public:
    explicit KsProject (DataModule*);
    ~KsProject() override;

    void setUiComponent (UiComponent* ui) noexcept { uiComponent = ui; }

    // What a close and a load ask of the user interface around them: it
    // takes no input while the rig is torn down and built again, and its level
    // meters rest while a load builds the processors they show. The
    // application shell fills it; the model alone runs without one.
    struct Shell
    {
        virtual ~Shell() = default;
        // False from the start of a close to the end of the load that
        // follows it: no key, click or command of the user edits the rig
        // meanwhile, and each is told it was not taken.
        virtual void setTakingInput (bool shouldTakeInput) = 0;
        virtual void setMetersRunning (bool shouldRun) = 0;
        // The end of a load: views that list the hardware channels and the
        // chains read them again, in the loaded order.
        virtual void refreshPatchGrid() {}
        // The wire view's node positions, the project's "WireView" section:
        // false while there is no wire view, and a save then writes back what
        // the loaded file held.
        virtual bool saveNodePositions (juce::ValueTree&) { return false; }
        virtual void loadNodePositions (const juce::ValueTree&) {}
        // The global snapshot panel's folders, the project's "uiComp"
        // section, likewise; loaded once the snapshots are there.
        virtual bool saveGlobalSnapshotFolders (juce::ValueTree&) { return false; }
        virtual void loadGlobalSnapshotFolders (const juce::ValueTree&) {}
    };

    void setShell (Shell* newShell) noexcept { shell = newShell; }
    Shell* getShell() const noexcept { return shell; }

    // The file name without extension; "No Project" while untitled or when
    // the file has gone from disk.
    juce::String getProjectName() const;
    juce::File getProjectFile() const { return projectFile; }

    bool hasUnsavedChanges() const noexcept { return hasChanged; }

    // True while a close tears the rig down and the load that may follow
    // builds the next: what edits the rig then would be lost with the old
    // show or overwritten by the new one's load.
    bool isClosingOrLoading() const noexcept { return closing; }

    // For checks of the mark against what a save would write: the mark with
    // the change messages still on their way delivered, as a save counts
    // them; how many times the show became the saved one (a save, a load, a
    // close) and how many times it ended playing, after either of which the
    // rig as it stands is what the mark is judged against; and whether the
    // project's own work (a close, a load) or the show's playing runs, when
    // the mark is not judged at all.
    bool hasUnsavedChangesNow()
    {
        deliverPendingChanges();
        return hasChanged;
    }
    int getSavedCount() const noexcept { return savedCount; }
    int getPlayedCount() const noexcept { return playedCount; }
    bool isBusyWithOwnWork() const noexcept { return ownChanges > 0 || playing > 0 || closing; }

    // An edit of something a save keeps, made by the user: the project asks
    // before it closes. Not while a close or a load runs, nor while the show
    // plays (see Playing): their changes are their own.
    void setChanged() noexcept { noteChange(); }

    // Marks what the show does while it plays: a cue's action, a snapshot's
    // recall (by a cue, its button, OSC or MIDI). The states, gains and
    // connections they switch are kept by a save, but the user chose them
    // when the show was made; playing it is no edit. The change messages
    // waiting when the outermost one begins are delivered first, as the
    // user's; those it leaves are delivered before it ends, as its own.
    // Scopes nest. Message thread.
    class Playing
    {
    public:
        explicit Playing (DataModule*); // none: nothing to mark
        ~Playing();

    private:
        KsProject* const project;
        JUCE_DECLARE_NON_COPYABLE (Playing)
    };

    //==============================================================================
    // File operations, the application shell's entry points.

    // Closes the current project (asking to save changes with
    // "ShowSaveDialogOnClose"), then loads the file when one is given. False
    // when the user cancelled: nothing changed then. A file that cannot be
    // loaded is refused before anything closes, so the open project stays.
    // A file reached through a symbolic link is opened by its real path.
    bool closeProject (const juce::File& fileToOpen = {});

    // Resets the rig to an empty project without asking; audio processing
    // stays suspended for the load or the empty project that follows.
    bool doCloseProject();

    // The empty project the program starts with: the rig reset, then
    // patched as every new project is (see `patchNewProject`).
    void startEmptyProject();

    void newEmptyProject();
    void newProject();
    void openProject (const juce::File& file) { closeProject (file); }
    void openRecentProject (int index);
    void showOpenProjectDialog();

    // Both answer false when nothing was written (cancelled or failed).
    bool saveProject();
    bool saveProjectAs();
    void saveAsTemplate();

    // Renames the project file within its folder. A name that is empty or
    // would leave the folder ("/", "\", "..") and one that another file
    // already has are refused with a message; nothing is overwritten.
    void renameProject();

    // Writes the project stream beside the file and puts it in the file's
    // place only once it is complete, so a failed save (full disk, no
    // permission) leaves the previous file as it was. A failure is reported
    // to the user and answers false; the project then stays marked changed
    // and the file does not join the recent projects. With makeCurrent the
    // file becomes the project's file. A link is written through: the file
    // it leads to is the one replaced, and the link stays.
    bool doSaveProject (const juce::File& file, bool makeCurrent, bool isTemplate);

    // The same without telling the user: error says what went wrong. Auto-save
    // decides itself how often a failure is shown.
    bool writeProject (const juce::File& file, bool makeCurrent, bool isTemplate, juce::String& error);

    // The two halves of writeProject: the project stream of the rig as it
    // stands, and its writing. Auto-save looks at what it would write first.
    juce::ValueTree createProjectTree (bool isTemplate);
    bool writeProjectTree (const juce::ValueTree& tree, const juce::File& file, bool makeCurrent, juce::String& error);

    // What the project's reader accepts, and so all a save may write: a save
    // that would exceed a limit is refused, as the file could not be opened
    // again. The stream's own limits unless a test sets smaller ones.
    const SafeValueTreeFile::Limits& getFileLimits() const noexcept { return fileLimits; }
    void setFileLimits (const SafeValueTreeFile::Limits& limits) { fileLimits = limits; }
    bool saveCopyTo (const juce::File& file) { return doSaveProject (file, false, false); }

    // Reads the root properties ("description" above all) of a project file
    // into destination, which keeps its type and children; an unreadable file
    // or one of another kind leaves it untouched.
    static void readProjectTree (const juce::File& file, juce::ValueTree& destination);

    // The folder of the templates, and the pattern their choosers use: both
    // spellings of the extension, as templates are written as ".RACK2".
    static juce::File getTemplatesFolder();
    static constexpr const char* filePattern = "*.rack2;*.RACK2";

    //==============================================================================
    // Projects of older versions may need the compatibility gain; the flag
    // is written back as it was loaded, so saving does not change how the
    // project sounds at its next load.
    bool getFixGainBug() const noexcept { return fixGainBug; }
    void setFixGainBug (bool shouldFix) noexcept { fixGainBug = shouldFix; }

    const juce::String& getDescription() const noexcept { return description; }
    void setDescription (const juce::String& text) { description = text; }

    void addToRecentProjects (const juce::File& file) { recentProjects.add (file); }
    juce::File getRecentProjectFile (int index) const { return recentProjects.getFile (index); }
    juce::StringArray getRecentProjectNames() { return recentProjects.getNames(); }

    ProjectLoadLogger& getLoadLogger() noexcept { return loadLogger; }

    // What the open project's load could not apply, kept for its next save.
    LeftOutParts& getLeftOutParts() noexcept { return leftOut; }
    const LeftOutParts& getLeftOutParts() const noexcept { return leftOut; }
    AutoSave& getAutoSave() noexcept { return *autoSave; }

    // "setBypassWhenEnabled": enabling or disabling a processor also sets its
    // bypass to the opposite state.
    bool getSetBypassWhenEnabled() const noexcept { return setBypassWhenEnabled; }
    void setSetBypassWhenEnabled (bool shouldFollow);

    // "useSIPmode": the listen function solos chains in place, muting the
    // other chains, instead of pre-fade listening.
    bool getUseSIPmode() const noexcept { return useSIPmode; }
    void setUseSIPmode (bool shouldSoloInPlace);

    // Set when a plug-in of the loaded project could not be created (not
    // installed, or its stored entry damaged); it stays set while that
    // project is open and is cleared by the next close. While set, global
    // snapshots keep their entries of processors that do not exist.
    bool isPluginMissing() const noexcept { return pluginMissing; }
    void setPluginMissing (bool isMissing) noexcept { pluginMissing = isMissing; }

    // The buffer size a save writes: the device's while it runs; while it
    // does not, the one the open project was loaded with, so a save never
    // writes the stand-in size of no device over the show's own.
    int getBufferSizeToSave() const;

    void writeSettings (juce::ValueTree& projectTree) const;
    void readSettings (const juce::ValueTree& projectTree);

    // Every model change marks the project changed, but those a close or a
    // load makes while it runs.
    // A device the program took by itself, or one lost and back, changes
    // nothing of the show; once it runs it is compared with what a project
    // opened without it was saved with.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void processorAdded (std::shared_ptr<KsProcessorBase>) override { noteChange(); }
    void processorRemoved (KsProcessorBase*) override { noteChange(); }
    void processorInserted (KsProcessorBase*) override { noteChange(); }
    void processorReplaced (KsProcessorBase*) override { noteChange(); }

    // A processor's name or gain changed.
    void processorEdited() noexcept { noteChange(); }

private:
    // Marks the changes made while it lives as the rig's own (a close, a
    // load), not the user's. Before it ends it delivers the change messages
    // they left pending, so that none of them arrives later as a user's edit.
    struct OwnChanges
    {
        explicit OwnChanges (KsProject&);
        ~OwnChanges();
        KsProject& project;
    };

    void noteChange() noexcept
    {
        if (ownChanges == 0 && playing == 0)
            hasChanged = true;
    }

    void deliverPendingChanges();

    // The show is now the saved one.
    void clearChanged() noexcept
    {
        hasChanged = false;
        ++savedCount;
    }

    // The close's work once the user agreed: the rig torn down, then the
    // tree loaded when it is valid.
    void replaceRig (const juce::ValueTree& toLoad, const juce::File& fileToLoad);
    // A new project plays its audio cues on the outputs the default patch
    // names; a project that is loaded brings its own patch.
    void patchNewProject();
    void loadProject (const juce::ValueTree& projectTree, const juce::File& file);
    // Compares the project's buffer size with the device's: asks at a load
    // while the device runs; otherwise keeps the saved one until it does.
    void checkBufferSize (const juce::ValueTree& projectSettings, const juce::ValueTree& hardware);
    // Tells in the notice window which audio files of the loaded cues are not
    // where the project says: their cues would play nothing.
    void tellMissingAudioFiles();
    void compareWithRunningDevice();
    // Replaces the notice of the show's buffer size against the device's;
    // an empty message takes it back.
    void tellBufferSizeMismatch (const juce::String& message);
    // What a save keeps of the audio device: its setup, channels and labels,
    // and its buffer size.
    juce::ValueTree describeDevicePart() const;
    void noteDeviceBufferSize();
    juce::File getChooserStartFolder() const;
    juce::File chooseFileToRead (const juce::File& opened) const;
    juce::ValueTree readFileToOpen (const juce::File& file) const;
    bool copyBackupBesideOriginal (const juce::File& backup, const juce::File& original, juce::File& copy) const;

    DataModule* const dataModule;
    UiComponent* uiComponent = nullptr;
    Shell* shell = nullptr;
    RecentProjects recentProjects;
    ProjectLoadLogger loadLogger;
    bool hasChanged = false;
    juce::File projectFile;
    int ownChanges = 0; // how many OwnChanges live; they nest
    int playing = 0;    // how many Playing scopes live; they nest
    int savedCount = 0, playedCount = 0; // see getSavedCount
    juce::ValueTree lastDevicePart; // as the audio core's last message left it
    bool closing = false;
    bool fixGainBug = false;
    juce::String description;
    juce::ValueTree carriedSections; // see ProjectStream::Header
    LeftOutParts leftOut;
    bool setBypassWhenEnabled = false;
    bool useSIPmode = false;
    bool pluginMissing = false;
    // What a project loaded while its device did not run was saved with,
    // kept for its saves and compared with the device once it runs; cleared
    // then and at every close.
    struct SavedDevice
    {
        int bufferSize = 0;
        juce::String outputDeviceName;
        bool pending = false;
    } savedDevice;
    // The buffer size the open show was saved with (0 for a show never
    // saved), and the size the device ran at when this last looked: a device
    // that runs at another size than before (its server changed it, or it
    // started again) has the show's size compared with its own.
    int showBufferSize = 0;
    int seenBufferSize = 0;
    juce::String toldBufferSizeMismatch; // the notice that stands, empty for none
    juce::String toldMissingAudio; // the same, for the audio files a load did not find
    static constexpr const char* missingAudioTitle = "Audio files not found";
    std::unique_ptr<AutoSave> autoSave;
    SafeValueTreeFile::Limits fileLimits;

    JUCE_DECLARE_NON_COPYABLE (KsProject)
};
