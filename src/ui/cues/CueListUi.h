#pragma once

#include "ui/cues/CueListUiItem.h"
#include "ui/cues/CueSelectionListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class Cue;
class CueList;

// The tree of one cue list's cues: the list is the hidden root, its groups
// the rows, with the cues inside them below. It follows the model through
// change messages, repaints the rows of running cues and of the next cue on a
// 150 ms timer and keeps the next cue in view after GO, tells its selection
// listeners which cues are selected, and lets the user fire (double-click),
// rename, remove and open or close cues. Message thread.
class CueListUi : public juce::TreeView,
                  public juce::ChangeListener,
                  public juce::Timer,
                  public juce::KeyListener,
                  private juce::AsyncUpdater
{
public:
    static constexpr int timerIntervalMs = 150;
    static inline const juce::Colour background { 0xff282832 };
    static inline const juce::Colour dropMarker { 0xff00ff00 };

    // The row menu's items.
    enum MenuItem
    {
        renameItem = 1,
        removeItem = 2,
        setAsNextItem = 3,
        expandAllItem = 4,
        contractAllItem = 5
    };

    CueListUi();
    ~CueListUi() override;

    void setCueList (juce::WeakReference<CueList> list);
    CueList* getCueList() const noexcept;

    // Taller group rows for a performance; set by the cue list component.
    void setShowMode (bool shouldShowTallRows);
    bool getShowMode() const noexcept { return showMode; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void updateRootItem (bool rebuild);
    void timerCallback() override;

    using juce::TreeView::keyPressed;
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;

    // The outermost selected cues, in the tree's order, each once.
    juce::Array<Cue*> getSelectedCues() const;

    void addSelectionListener (CueSelectionListener*);
    void removeSelectionListener (CueSelectionListener*);
    void notifySelectionListeners();

    // Called by the items whenever one is selected or deselected, however it
    // happened (arrow keys, a click's mouse-up, a rebuild): the listeners hear
    // of it once the selection has settled, when it differs from what they
    // were told last.
    void itemSelectionChanged();

    // Asks once, then deletes every outermost selected cue with what it holds.
    virtual void deleteSelectedCues();

    // Opening and closing the top-level rows; rows further down keep theirs.
    void collapseAll();
    void expandAll();

    CueListUiItem* findItemForCue (const Cue*) const;

    // The right-click menu of a row, and what choosing one of its items does.
    juce::PopupMenu createRowMenu() const;
    void rowMenuItemChosen (int itemId, CueListUiItem& row);

    void paint (juce::Graphics&) override;
    bool isInterestedInDragSource (const SourceDetails&) override { return true; }

    // The framework takes the row of an open group that shows its cues for
    // the gap before the group; the middle of that row takes the drop into
    // the group instead, as a closed group's row does, and shows so.
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // The open group with shown cues whose row has the point (the tree's
    // coordinates) in its middle and takes what is dragged; null elsewhere.
    CueListUiItem* findOpenGroupBodyAt (juce::Point<int>, const std::function<bool (CueListUiItem&)>& takes) const;

private:
    void showGroupDropMarker (CueListUiItem& group, bool appends);
    void hideGroupDropMarker();
    void handleAsyncUpdate() override;
    // Repaints the rows of cues that ask for it, depth first; a gone cue's
    // row is skipped with everything below it.
    void repaintRowsThatAsk (CueListUiItem&);
    void setAllTopLevelOpen (bool shouldBeOpen);
    void renameCue (Cue&);

    bool showMode = false;
    juce::Array<CueSelectionListener*> selectionListeners;
    juce::Array<int> reportedSelection; // the uids the listeners were last told of
    juce::WeakReference<CueList> cueList;
    std::unique_ptr<CueListUiItem> rootItem;
    std::unique_ptr<juce::Component> groupDropMarker; // while a drag points into an open group

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListUi)
};
