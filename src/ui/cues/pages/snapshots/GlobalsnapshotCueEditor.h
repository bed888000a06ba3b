#pragma once

#include "ui/cues/editor/CueEditorContentBase.h"

class GlobalSnapshot;
class GlobalSnapshotCue;

// The "Global Snapshot" tab of a global snapshot cue: every global snapshot of
// the project in a list, the one the cue recalls in green; a click on a row
// makes the cue recall that one. The list is read afresh at each refresh and
// each paint, so a snapshot deleted meanwhile is never painted as chosen.
// Message thread.
class GlobalsnapshotCueEditor : public CueEditorContentBase,
                                public juce::ListBoxModel
{
public:
    GlobalsnapshotCueEditor (Cue*, DataModule*);
    ~GlobalsnapshotCueEditor() override;

    void refresh() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::ListBox& getListBox() noexcept { return listBox; }

private:
    GlobalSnapshot* getSnapshotAt (int row) const;

    GlobalSnapshotCue* snapshotCue = nullptr; // set by every refresh; null once the cue is gone
    juce::WeakReference<GlobalSnapshot> chosen;
    juce::ListBox listBox { "listBox" };
    juce::Label label { "new label" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalsnapshotCueEditor)
};
