#pragma once

#include "ui/toolkit/windows/ToolBoxStyleWindow.h"

class CueList;
class CueListComponent;
class CueListManager;
class CueListWindowManager;
class DataModule;

// The floating tool window of one cue list: a black window around a cue list
// component, never smaller than 480 x 480, in which every application key
// works. Its layout (place, size and the tree's open groups) is kept by the
// list it shows, so the list outlives the window and brings the layout back.
// Closing it hands it to its manager, which deletes it. Message thread.
class CueListWindow : public ToolBoxStyleWindow,
                      public juce::DragAndDropContainer,
                      public juce::ComponentBoundsConstrainer
{
public:
    CueListWindow (CueListWindowManager*, CueListManager*, DataModule*);
    ~CueListWindow() override;

    CueListComponent& getContent() const noexcept { return *content; }
    // The shown list; null once it has been deleted.
    CueList* getCueList() const;

    // The window's layout into a new view state, handed to the shown list.
    void storeViewState();
    // "WindowState" and the content's state into the given tree.
    void saveWindowState (juce::ValueTree);
    // Place and size from "WindowState" (centred at the present size when it
    // is empty or unreadable), then the content's state.
    void restoreViewState (juce::ValueTree);
    // The shown list's stored view state; nothing without a list.
    void restoreFromList();

    void closeButtonPressed() override;

private:
    CueListComponent* content = nullptr; // owned as the window's content
    CueListWindowManager* windowManager;
    CueListManager* cueListManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListWindow)
};
