#pragma once

#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

class CueList;
class CueListManager;
class CueListWindow;
class DataModule;

// The floating windows of the cue lists, at most one per list, in the order
// they were opened, and which list the live cue list view shows. It writes
// the open windows into a workspace's "CueListWindows" tree and reads them
// back, and deletes the window of a list that has been deleted at the cue list
// manager's next change message. It sends its own change message only at the
// end of a restore. Message thread.
class CueListWindowManager : public juce::ChangeListener,
                             public juce::ChangeBroadcaster
{
public:
    CueListWindowManager (CueListManager*, DataModule*);
    ~CueListWindowManager() override;

    // Opens the list's window, made when needed; a window already showing is
    // neither moved nor brought to the front.
    CueListWindow* show (CueList*);
    CueListWindow* findWindow (CueList*) const;
    // The window's layout goes into its list, then the window goes.
    void closeWindow (CueListWindow*);
    // The most recently opened first; the lists keep the layouts they had.
    void deleteAllWindows();

    int getNumWindows() const noexcept { return windows.size(); }
    CueListWindow* getWindow (int index) const noexcept { return windows[index]; }

    // One "CueListWorkspaceEntry" per list, replacing what the tree held, so
    // a workspace updated again does not grow.
    void saveToWorkspace (juce::ValueTree& tree);
    // Every child is read in order (the last entry of a list decides), then
    // "SelectedLiveListId", then one change message.
    void restoreFromWorkspace (const juce::ValueTree& tree);

    int getSelectedLiveListId() const noexcept { return selectedLiveListId; }
    void setSelectedLiveListId (int id) noexcept { selectedLiveListId = id; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    DataModule* dataModule;
    CueListManager* cueListManager;
    int selectedLiveListId = 0;
    juce::OwnedArray<CueListWindow> windows;

    JUCE_DECLARE_NON_COPYABLE (CueListWindowManager)
};
