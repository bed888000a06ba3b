#pragma once

#include "ui/cues/CueTimeEditors.h"
#include "ui/cues/editor/CueEditorContentBase.h"
#include "ui/cues/pages/snapshots/PluginSnapshotListWatch.h"

class PluginContainer;
class PluginSnapshotCue;

// The "Plugin Snapshot Settings" tab of a plug-in snapshot cue: which plug-in
// (also one inside a chain) and which of its snapshots the cue recalls,
// whether it leaves the plug-in's chunk out, and the fade time. The page
// follows the chosen plug-in's snapshot list, so a snapshot made, renamed or
// deleted in the plug-in snapshots panel shows here at once. Message thread.
class PluginSnapshotCueContent : public CueEditorContentBase,
                                 public juce::ComboBox::Listener,
                                 public juce::Button::Listener
{
public:
    PluginSnapshotCueContent (Cue*, DataModule*);
    ~PluginSnapshotCueContent() override;

    void refresh() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void paint (juce::Graphics&) override;

    // The plug-in whose snapshot list the page listens to, or null.
    PluginContainer* getWatchedPlugin() const { return snapshotListWatch.getPlugin(); }

private:
    PluginContainer* getChosenPlugin() const;
    void fillSnapshotCombo();

    PluginSnapshotCue* snapshotCue = nullptr; // set by every refresh
    PluginSnapshotListWatch snapshotListWatch { *this };

    juce::Label labelPlugin { "labelFadeTime" };
    juce::ComboBox comboPlugin { "comboPlugin" };
    juce::Label labelSnapshot { "labelFadeTime" };
    juce::ComboBox comboSnapshot { "comboSnapshot" };
    juce::Label chunkLabel { "chunkLabel" };
    juce::ToggleButton chunkModeNoChunk { "chunkModeNoChunk" };
    juce::Label labelFadeTime { "labelFadeTime" };
    TimecodeEditor editFadeTime { "editFadeTime" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSnapshotCueContent)
};
