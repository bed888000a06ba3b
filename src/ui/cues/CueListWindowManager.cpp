/*
 * Keeps one window per cue list and moves layouts between windows, lists and a workspace tree. A
 * window's layout rests in its list: closing and saving write it there, showing a hidden window
 * reads it back, and saving then copies it from the list into the tree. Restoring runs the other
 * way, from tree to list to window. The manager owns the windows, so taking one out of the array
 * deletes it.
 */
#include "ui/cues/CueListWindowManager.h"

#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListWindow.h"

namespace
{
const juce::Identifier entryType ("CueListWorkspaceEntry");
// Must equal the type CueListWindow gives its stored state, since restoring finds the child by
// this name.
const juce::Identifier managerViewStateType ("CueListWindowState");
const juce::Identifier listIdProperty ("CueListId");
const juce::Identifier visibleProperty ("ListVisible");
const juce::Identifier liveListProperty ("SelectedLiveListId");
} // namespace

CueListWindowManager::CueListWindowManager (CueListManager* lists, DataModule* data)
    : dataModule (data), cueListManager (lists)
{
    cueListManager->addChangeListener (this);
}

CueListWindowManager::~CueListWindowManager()
{
    cueListManager->removeChangeListener (this);
    deleteAllWindows();
}

CueListWindow* CueListWindowManager::show (CueList* list)
{
    if (list == nullptr)
        return nullptr;

    auto* window = findWindow (list);

    if (window == nullptr)
    {
        window = windows.add (new CueListWindow (this, cueListManager, dataModule));
        // The list goes in first: findWindow matches on the shown list, and restoreFromList reads
        // the layout from it.
        window->getContent().setCueList (list);
    }

    if (! window->isVisible())
    {
        window->restoreFromList();
        window->setVisible (true);
    }

    return window;
}

CueListWindow* CueListWindowManager::findWindow (CueList* list) const
{
    for (auto* window : windows)
        if (window->getCueList() == list)
            return window;

    return nullptr;
}

void CueListWindowManager::closeWindow (CueListWindow* window)
{
    if (! windows.contains (window))
        return;

    // Storing comes before removal, which deletes the window. As closeButtonPressed calls this for
    // its own window, nothing there may use the window afterwards.
    window->storeViewState();
    windows.removeObject (window);
}

void CueListWindowManager::deleteAllWindows()
{
    for (int i = windows.size(); --i >= 0;)
        windows.remove (i);
}

void CueListWindowManager::saveToWorkspace (juce::ValueTree& tree)
{
    tree.removeAllChildren (nullptr);

    for (int i = 0; i < cueListManager->getNumCueLists(); ++i)
    {
        auto* list = cueListManager->getCueList (i);
        juce::ValueTree entry (entryType);
        entry.setProperty (listIdProperty, list->getUid(), nullptr);

        auto* window = findWindow (list);

        if (window != nullptr)
            window->storeViewState();

        // Read after an open window has stored its layout, so the entry holds the current one. The
        // copy is needed because a ValueTree node can have only one parent.
        if (auto state = list->getViewState(); state.isValid())
            entry.appendChild (state.createCopy(), nullptr);

        entry.setProperty (visibleProperty, window != nullptr, nullptr);
        tree.appendChild (entry, nullptr);
    }

    tree.setProperty (liveListProperty, selectedLiveListId, nullptr);
}

void CueListWindowManager::restoreFromWorkspace (const juce::ValueTree& tree)
{
    for (const auto& entry : tree)
    {
        auto* list = cueListManager->getCueListById ((int) entry.getProperty (listIdProperty, 0));

        if (list == nullptr)
            continue;

        list->setViewState (entry.getChildWithName (managerViewStateType));

        if ((bool) entry.getProperty (visibleProperty, false))
        {
            // Also a window that was open already goes to the stored place.
            if (auto* window = show (list))
                window->restoreFromList();
        }
        else if (auto* window = findWindow (list))
        {
            closeWindow (window);
        }
    }

    // Set before the message, as LiveCueList reads this id when the message arrives.
    selectedLiveListId = (int) tree.getProperty (liveListProperty, 0);
    sendChangeMessage();
}

void CueListWindowManager::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A deleted list's window goes without storing anything: there is no
    // list left to keep it.
    for (int i = windows.size(); --i >= 0;)
        if (windows[i]->getCueList() == nullptr)
            windows.remove (i);
}
