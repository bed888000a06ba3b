#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "RecentProjects.h"

class DataModule;

// The open project: its file, its settings, and the writing of the whole rig
// as one project stream. Message thread only.
class KsProject : public juce::ChangeBroadcaster
{
public:
    explicit KsProject (DataModule*);

    // The file name without extension; "No Project" while untitled or when
    // the file has gone from disk.
    juce::String getProjectName() const;
    juce::File getProjectFile() const { return projectFile; }

    bool hasUnsavedChanges() const noexcept { return hasChanged; }
    void setChanged() noexcept { hasChanged = true; }

    // Writes the project stream beside the file and puts it in the file's
    // place only once it is complete, so a failed save (full disk, no
    // permission) leaves the previous file as it was. A failure is reported
    // to the user and answers false; the project then stays marked changed
    // and the file does not join the recent projects. With makeCurrent the
    // file becomes the project's file.
    bool doSaveProject (const juce::File& file, bool makeCurrent, bool isTemplate);
    bool saveCopyTo (const juce::File& file) { return doSaveProject (file, false, false); }

    // Reads the root properties ("description" above all) of a project file
    // into destination, which keeps its type and children; an unreadable file
    // or one of another kind leaves it untouched.
    static void readProjectTree (const juce::File& file, juce::ValueTree& destination);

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

    // "setBypassWhenEnabled": enabling or disabling a processor also sets its
    // bypass to the opposite state.
    bool getSetBypassWhenEnabled() const noexcept { return setBypassWhenEnabled; }
    void setSetBypassWhenEnabled (bool shouldFollow);

    // "useSIPmode": the listen function solos chains in place, muting the
    // other chains, instead of pre-fade listening.
    bool getUseSIPmode() const noexcept { return useSIPmode; }
    void setUseSIPmode (bool shouldSoloInPlace);

    // Set when a plug-in of the project being loaded could not be created;
    // cleared when a load starts. While set, global snapshots keep their
    // entries of processors that do not exist.
    bool isPluginMissing() const noexcept { return pluginMissing; }
    void setPluginMissing (bool isMissing) noexcept { pluginMissing = isMissing; }

    void writeSettings (juce::ValueTree& projectTree) const;
    void readSettings (const juce::ValueTree& projectTree);

private:
    DataModule* const dataModule;
    RecentProjects recentProjects;
    bool hasChanged = false;
    juce::File projectFile;
    bool fixGainBug = false;
    juce::String description;
    bool setBypassWhenEnabled = false;
    bool useSIPmode = false;
    bool pluginMissing = false;

    JUCE_DECLARE_NON_COPYABLE (KsProject)
};
