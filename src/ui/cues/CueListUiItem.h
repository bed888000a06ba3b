#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Cue;
class CueGroup;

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

    // The run-state colours of a row; a later one wins.
    static inline const juce::Colour rowBackground { 55, 55, 55 };
    static inline const juce::Colour lastFiredBackground { 28, 173, 225 };
    static inline const juce::Colour runningBackground { 113, 203, 236 };
    static inline const juce::Colour nextBackground { 163, 231, 87 };

    // What a row shows of its cue, read afresh at every paint: number, name,
    // type, run state, the progress and remaining time of pre-wait, fade (or
    // play) and post-wait, and the active triggers. The row lets clicks and
    // drags through to the tree; only its time buttons take the mouse.
    class CueListUiItemContent : public juce::Component,
                                 public juce::Button::Listener
    {
    public:
        explicit CueListUiItemContent (juce::WeakReference<CueListUiItem> item);
        ~CueListUiItemContent() override;

        void resized() override;
        void paint (juce::Graphics&) override;
        void buttonClicked (juce::Button*) override;

        juce::Rectangle<int> getNumberArea() const noexcept { return numberArea; }
        juce::Rectangle<int> getNameArea() const noexcept { return nameArea; }
        juce::Rectangle<int> getFadeArea() const noexcept { return fadeArea; }
        juce::Rectangle<int> getPreWaitArea() const noexcept { return preWaitArea; }
        juce::Rectangle<int> getPostWaitArea() const noexcept { return postWaitArea; }

        // Whether a time box shows its bar, and the time it reads: the time
        // left while it runs, else the whole time.
        static bool timeBoxRuns (float progress, bool isFade) noexcept;
        static juce::String timeBoxText (juce::int64 length, float progress, bool isFade);

        // A time of 0 is shown dimmer than the row's ink, yet readable on
        // a dark stage against both kinds of row ground.
        static inline const juce::Colour dimTimeText { 0xffa0a0a0 };
        static inline const juce::Colour dimTimeTextOnBright { 0xff2a2a2a };
        static inline const juce::Colour progressBar { 0xff323232 };

    private:
        Cue* getCue() const;
        // One time box: a bar and the time left while it runs, else the
        // whole time; dim when there is no time at all.
        void paintTimeBox (juce::Graphics&, juce::Rectangle<int> area, juce::int64 length, float progress, bool isFade,
                           juce::Colour ink) const;
        std::unique_ptr<juce::Button> makeTimeButton (const juce::String& name, const juce::String& tooltip, const juce::String& icon);

        juce::WeakReference<CueListUiItem> item;
        std::unique_ptr<juce::Button> fadeButton, preWaitButton, postWaitButton;
        std::unique_ptr<juce::Drawable> closedGroupIcon, openGroupIcon, midiTriggerIcon, oscTriggerIcon, typeIcon;
        juce::Rectangle<int> numberArea, nameArea, fadeArea, preWaitArea, postWaitArea;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListUiItemContent)
    };

    explicit CueListUiItem (Cue* cue);
    ~CueListUiItem() override;

    void setCue (Cue* cue);
    Cue* getCue() const noexcept { return cue.get(); }

    // Builds one item per child of a group cue, keeping the tree's openness
    // and selection.
    void refreshSubItems();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // What a row shows of its cue's run, as one value: the run-state colour
    // and which time boxes show a bar.
    static juce::Colour getRunStateColour (const Cue&);
    static juce::int64 getRunLook (const Cue&);

    // Whether the row on screen was painted with another run look than its
    // cue has now: the tree's timer then repaints it, however the run
    // changed (a stop of any kind, the end of play, a stop of every list).
    bool showsStaleRunLook() const;

    // This item when it stands for the cue, else the first match below it,
    // depth first; null when none.
    CueListUiItem* findItemForCue (const Cue* cue);

    bool mightContainSubItems() override;
    juce::String getUniqueName() const override;
    int getItemHeight() const override;
    void itemClicked (const juce::MouseEvent&) override;
    void itemDoubleClicked (const juce::MouseEvent&) override;
    void itemSelectionChanged (bool) override;
    std::unique_ptr<juce::Component> createItemComponent() override;

    // Drops: tools, cue rows, snapshots and audio files.
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override;
    void itemDropped (const juce::DragAndDropTarget::SourceDetails&, int insertIndex) override;
    // Where among this group's cues a drop goes: at the framework's index,
    // but onto the row (index 0) to the end of the group unless the point
    // (the tree's coordinates) lies within the tree's top row.
    int placeOfDrop (int insertIndex, juce::Point<int> treePoint) const;
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray& files, int insertIndex) override;
    juce::var getDragSourceDescription() override { return dragDescription; }

    // Puts a cue made by a drop into the model below this row: into this
    // group, or into the group that holds this action. An action dropped
    // between top-level rows gets a new cue of its own standing in that gap.
    void insertDroppedCue (Cue* newCue, int insertIndex);
    void dropSnapshot (const juce::DragAndDropTarget::SourceDetails&, int insertIndex);

    static constexpr const char* dragDescription = "CueListItem";

    // The text the row shows: number and name.
    juce::String getRowText() const;

private:
    // Whether the sub-items stand for the group's children, in their order.
    bool subItemsMatchChildren() const;

    juce::WeakReference<Cue> cue;

    // The run look the row component last painted; none while no row is
    // shown. Message thread.
    static constexpr juce::int64 notPainted = -1;
    juce::int64 paintedRunLook = notPainted;

    // The row component refers to its item through it.
    JUCE_DECLARE_WEAK_REFERENCEABLE (CueListUiItem)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListUiItem)
};

// Moves the cues (or, with copy, clones of them) into the target group at
// the index, keeping their order. A move keeps numbers and triggers; a copy
// gets a new uid and a number for its place, and its active triggers work
// there. Cues without a parent, the target itself and cues that hold the
// target are left where they are. Message thread.
void moveOrCopyCues (const juce::Array<Cue*>& cues, Cue* target, int insertIndex, bool copy);
