#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Cue;

// One row of the cue tree: a cue, or for the hidden root the list itself.
// It listens to its cue, so every tree that shows the cue follows it; a
// group's item holds one item per child, in the group's order. Items are
// named by the cue's uid, so openness and selection survive renumbering,
// renaming and rebuilding. Message thread.
class CueListUiItem : public juce::TreeViewItem,
                      public juce::ChangeListener
{
public:
    static constexpr int goneCueHeight = 20, actionHeight = 30, groupHeight = 35, showModeGroupHeight = 63;
    // The rows' own ground until they get their full drawing.
    static inline const juce::Colour rowBackground { 55, 55, 55 };

    explicit CueListUiItem (Cue* cue);
    ~CueListUiItem() override;

    void setCue (Cue* cue);
    Cue* getCue() const noexcept { return cue.get(); }

    // Builds one item per child of a group cue, keeping the tree's openness
    // and selection.
    void refreshSubItems();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // This item when it stands for the cue, else the first match below it,
    // depth first; null when none.
    CueListUiItem* findItemForCue (const Cue* cue);

    bool mightContainSubItems() override;
    juce::String getUniqueName() const override;
    int getItemHeight() const override;
    void paintItem (juce::Graphics&, int width, int height) override;
    void itemClicked (const juce::MouseEvent&) override;
    void itemDoubleClicked (const juce::MouseEvent&) override;
    void itemSelectionChanged (bool) override;

    // The text the row shows: number and name.
    juce::String getRowText() const;

private:
    // Whether the sub-items stand for the group's children, in their order.
    bool subItemsMatchChildren() const;

    juce::WeakReference<Cue> cue;

    // The row component refers to its item through it.
    JUCE_DECLARE_WEAK_REFERENCEABLE (CueListUiItem)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListUiItem)
};
