#pragma once

#include "ui/cues/CueListToolbar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CueEditorArea;
class CueList;
class CueListManager;
class CueListStatusBar;
class CueListUi;
class DataModule;

// The view of one cue list (or of none): from top to bottom the toolbar of
// cue types, the tree of the list's cues, a resizer bar, the editor of the
// selected cue and the status bar. It follows the list's show mode: in show
// mode only the tree (with taller group rows) and the status bar remain.
// Message thread.
class CueListComponent : public juce::Component,
                         public juce::DragAndDropContainer,
                         public juce::ChangeListener
{
public:
    static constexpr int barHeight = 30;

    CueListComponent (CueListManager*, DataModule*);
    ~CueListComponent() override;

    void setCueList (juce::WeakReference<CueList> list);
    CueList* getCueList() const;

    // The tree's open groups, selection and scroll position, kept in the
    // string property "CueListOpennessState" of the given tree.
    void storeViewState (juce::ValueTree viewState);
    void restoreViewState (juce::ValueTree viewState);

    // The shown list's name (as its window's title) and show mode.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;

    CuelistToolbar& getToolbar() noexcept { return *toolBar; }
    CueEditorArea& getEditorArea() noexcept { return *editorArea; }
    CueListUi& getCueTree() noexcept { return *cueTree; }
    CueListStatusBar& getStatusBar() noexcept { return *statusBar; }
    juce::Component& getResizerBar() noexcept { return *resizerBar; }

private:
    // The window whose content this is carries the list's display name.
    void nameWindow();

    juce::WeakReference<CueList> cueList;
    juce::StretchableLayoutManager layout;
    std::unique_ptr<juce::StretchableLayoutResizerBar> resizerBar;
    bool appliedShowMode = false;
    std::unique_ptr<CuelistToolbar> toolBar;
    std::unique_ptr<CueEditorArea> editorArea;
    std::unique_ptr<CueListUi> cueTree;
    std::unique_ptr<CueListStatusBar> statusBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListComponent)
};
