#pragma once

#include "ui/cues/editor/CueEditorContentBase.h"
#include "ui/cues/pages/snapshots/PluginSnapshotListWatch.h"

class PluginContainer;
class PluginSnapshotCue;
class SnapshotBase;

// The "Snapshot Filter" tab of a plug-in snapshot cue: the plug-in's
// parameters, each green when the cue recalls it and pink when it leaves it
// out; a click swaps one, "Clear" recalls all, "Filter All" leaves all out.
// The rows stand for the snapshot the cue names by id in its plug-in's list,
// so the page works as soon as a project is open, before the cue first ran;
// without that plug-in or snapshot the list is empty. Message thread.
class PluginSnapshotFilterEditor : public CueEditorContentBase,
                                   public juce::ListBoxModel,
                                   public juce::Button::Listener
{
public:
    PluginSnapshotFilterEditor (Cue*, DataModule*);
    ~PluginSnapshotFilterEditor() override;

    void refresh() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int) override {}

    void buttonClicked (juce::Button*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::ListBox& getFilterList() noexcept { return filterList; }

    // The row's text: the parameter's name, cut; empty for no such row.
    juce::String getRowText (int row);

    // Parameter names are cut to this many characters.
    static constexpr int maxNameLength = 30;

private:
    juce::WeakReference<PluginContainer> plugin;
    juce::WeakReference<SnapshotBase> snapshot;
    PluginSnapshotCue* snapshotCue = nullptr; // set by every refresh
    PluginSnapshotListWatch snapshotListWatch { *this };

    juce::Label titleLabel { "filterLabel" };
    juce::Label dontRecallLabel { "filterLabel" };
    juce::Label recallLabel { "filterLabel" };
    juce::TextButton btnClear { "btnClear" };
    juce::TextButton btnAll { "btnAll" };
    juce::ListBox filterList { "filterList" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSnapshotFilterEditor)
};
