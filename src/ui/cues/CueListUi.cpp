/*
 * Shows one cue list as a tree and keeps its rows, selection and scroll position in step with the
 * list. Change messages refresh the root item and inform the selection listeners, while a timer
 * repaints rows that need it and scrolls to a changed next cue. Selection changes made in the tree
 * pass through an async update and are reported only if the selected uids differ from the last
 * report. The list is held weakly, so each use looks it up again and copes with its absence.
 */
#include "ui/cues/CueListUi.h"

#include "cues/CueGroup.h"
#include "cues/lists/CueList.h"
#include "project/ProjectDialogs.h"

CueListUi::CueListUi()
{
    // The root item stands for the list itself; hiding it makes the list's cues appear as the top
    // level.
    setRootItemVisible (false);
    setDefaultOpenness (true);
    setMultiSelectEnabled (true);
    setOpenCloseButtonsVisible (false);
    // Key listeners are asked before a component's own keyPressed, so the delete keys are handled
    // before the tree view sees them.
    addKeyListener (this);
}

CueListUi::~CueListUi()
{
    // The timer and the pending update go first, so that neither can call into a tree that is
    // being taken apart.
    stopTimer();
    cancelPendingUpdate();

    if (auto* list = cueList.get())
        list->removeChangeListener (this);

    removeKeyListener (this);
    setRootItem (nullptr);
    rootItem.reset();
}

CueList* CueListUi::getCueList() const noexcept
{
    return cueList.get();
}

void CueListUi::setCueList (juce::WeakReference<CueList> list)
{
    // The old list is let go before the reference changes, as it could not be reached afterwards.
    // Setting the same list again thus still leaves one registration. A null list disables the
    // tree and removes its root.
    if (auto* old = cueList.get())
        old->removeChangeListener (this);

    cueList = list;

    if (auto* shown = cueList.get())
        shown->addChangeListener (this);

    setEnabled (cueList != nullptr);
    updateRootItem (true);
    setColour (juce::TreeView::dragAndDropIndicatorColourId, dropMarker);
}

// The root item is made for the first list and then reused. With rebuild it drops its rows and is
// pointed at the current list; without it an existing root is left as it is. The timer restarts
// even when no list is shown, and its callback then finds nothing to do.
void CueListUi::updateRootItem (bool rebuild)
{
    stopTimer();

    if (auto* list = cueList.get())
    {
        if (rootItem == nullptr)
        {
            rootItem = std::make_unique<CueListUiItem> (list);
        }
        else if (rebuild)
        {
            rootItem->clearSubItems();
            rootItem->setCue (list);
        }

        if (getRootItem() != rootItem.get())
            setRootItem (rootItem.get());
    }
    else if (rootItem != nullptr)
    {
        // The tree view does not own its root item, so it has to forget the pointer before the
        // item is deleted.
        setRootItem (nullptr);
        rootItem.reset();
    }

    startTimer (timerIntervalMs);
}

void CueListUi::setShowMode (bool shouldShowTallRows)
{
    if (showMode == shouldShowTallRows)
        return;

    showMode = shouldShowTallRows;

    // Row heights are read when the rows are laid out.
    if (rootItem != nullptr)
        rootItem->treeHasChanged();
}

void CueListUi::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Listeners are told without the comparison handleAsyncUpdate makes, so they also hear of
    // changes to the list while the same cues stay selected.
    updateRootItem (false);
    notifySelectionListeners();
}

void CueListUi::repaintRowsThatAsk (CueListUiItem& item)
{
    auto* cue = item.getCue();

    if (cue == nullptr)
        return;

    // A group answers for its children only, but the next cue's row is kept
    // fresh whatever the next cue is. A cue's countdown is spent by the first
    // tree that asks (and by its group's row), so a row also follows what it
    // shows of the run: a stopped cue never stays painted as running.
    if (cue->needsRepaint() || cue->isNextCue() || item.showsStaleRunLook())
        item.repaintItem();

    // Visits sub items whether or not their parent row is open. The walk stops only at an item
    // whose cue is gone.
    for (int i = 0; i < item.getNumSubItems(); ++i)
        if (auto* sub = dynamic_cast<CueListUiItem*> (item.getSubItem (i)))
            repaintRowsThatAsk (*sub);
}

void CueListUi::timerCallback()
{
    if (rootItem != nullptr)
        repaintRowsThatAsk (*rootItem);

    // Scrolls once per reported change rather than on each tick, which leaves the user free to
    // scroll elsewhere in between. If no row is found for the next cue, the view stays where it
    // is.
    if (auto* list = cueList.get(); list != nullptr && list->consumeNextCueChanged())
        if (auto* item = findItemForCue (list->getNextCue()))
            scrollToKeepItemVisible (item);
}

// Plain Backspace is not taken and travels on. The two delete keys count as handled even if
// nothing is selected or the user answers no.
bool CueListUi::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const bool isDelete = key.getKeyCode() == juce::KeyPress::deleteKey;
    const bool isCtrlBackspace = key.getKeyCode() == juce::KeyPress::backspaceKey && key.getModifiers().isCtrlDown();

    if (! isDelete && ! isCtrlBackspace)
        return false;

    deleteSelectedCues();
    return true;
}

juce::Array<Cue*> CueListUi::getSelectedCues() const
{
    juce::Array<Cue*> cues;

    for (int i = 0; i < getNumSelectedItems(); ++i)
    {
        auto* item = dynamic_cast<CueListUiItem*> (getSelectedItem (i));

        if (item == nullptr || item->getCue() == nullptr)
            continue;

        // Looks up through all ancestors and drops a cue that has a selected one. With a group and
        // a cue inside it both selected, only the group is returned.
        bool insideSelected = false;

        for (auto* parent = item->getParentItem(); parent != nullptr && ! insideSelected; parent = parent->getParentItem())
            insideSelected = parent->isSelected();

        if (! insideSelected)
            cues.addIfNotAlreadyThere (item->getCue());
    }

    return cues;
}

void CueListUi::addSelectionListener (CueSelectionListener* listener)
{
    if (listener != nullptr)
        selectionListeners.addIfNotAlreadyThere (listener);
}

void CueListUi::removeSelectionListener (CueSelectionListener* listener)
{
    selectionListeners.removeAllInstancesOf (listener);
}

void CueListUi::notifySelectionListeners()
{
    const auto cues = getSelectedCues();

    // The uids are recorded before any listener runs, so an async update still pending compares
    // against this selection and does not report it again.
    reportedSelection.clearQuick();

    for (auto* cue : cues)
        reportedSelection.add (cue->getUid());

    // From the last registered back to the first; a listener may unregister
    // itself (or another) while it is told.
    for (int i = selectionListeners.size() - 1; i >= 0; --i)
    {
        // Pulls the index back into range after a listener has unregistered others. With three
        // registered, index 2 is told first; if that leaves one, the next pass has i at 1 and
        // clamps it to 0. If none are left, i becomes -1 and the loop ends.
        i = juce::jmin (i, selectionListeners.size() - 1);

        if (i < 0)
            break;

        selectionListeners.getUnchecked (i)->cueSelectionChanged (cues);
    }
}

// Triggers that come before the update is delivered merge into one, so a click that deselects one
// row and selects another gives a single report.
void CueListUi::itemSelectionChanged()
{
    triggerAsyncUpdate();
}

void CueListUi::handleAsyncUpdate()
{
    juce::Array<int> selected;

    for (auto* cue : getSelectedCues())
        selected.add (cue->getUid());

    if (selected != reportedSelection)
        notifySelectionListeners();
}

void CueListUi::deleteSelectedCues()
{
    if (getNumSelectedItems() == 0)
        return;

    const auto question = TRANS ("Do you want to delete the selected cues?");

    if (! ProjectDialogs::askQuestion (question, question))
        return;

    // Outermost cues only: deleting a group deletes what it holds, so a cue
    // selected inside a selected group is never deleted twice.
    juce::Array<juce::WeakReference<Cue>> doomed;

    // The selection is read after the question is answered, so it is the current one. Weak
    // references let the loop below skip a cue that an earlier removal has already taken away.
    for (auto* cue : getSelectedCues())
        doomed.add (cue);

    clearSelectedItems();

    for (auto& weak : doomed)
        if (auto* cue = weak.get())
            if (auto* parent = cue->getParent())
                parent->removeCue (cue, true);

    notifySelectionListeners();
}

// Only the rows directly under the hidden root are touched; groups nested deeper keep their own
// open or closed state.
void CueListUi::setAllTopLevelOpen (bool shouldBeOpen)
{
    if (rootItem == nullptr)
        return;

    for (int i = 0; i < rootItem->getNumSubItems(); ++i)
        rootItem->getSubItem (i)->setOpen (shouldBeOpen);
}

void CueListUi::collapseAll()
{
    setAllTopLevelOpen (false);
}

void CueListUi::expandAll()
{
    setAllTopLevelOpen (true);
}

CueListUiItem* CueListUi::findItemForCue (const Cue* cue) const
{
    return rootItem != nullptr ? rootItem->findItemForCue (cue) : nullptr;
}

juce::PopupMenu CueListUi::createRowMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (setAsNextItem, TRANS ("Set as next cue"));
    menu.addItem (renameItem, TRANS ("Rename Cue"));
    menu.addItem (removeItem, TRANS ("Remove Cue"));
    menu.addItem (expandAllItem, TRANS ("Expand all cues"));
    menu.addItem (contractAllItem, TRANS ("Contract all cues"));
    return menu;
}

void CueListUi::rowMenuItemChosen (int itemId, CueListUiItem& row)
{
    switch (itemId)
    {
        case setAsNextItem:
            if (auto* list = cueList.get())
            {
                // The cue is fetched first and its row looked up afresh after setNextCue, so the
                // scroll does not depend on the row passed in still being there.
                auto* cue = row.getCue();
                list->setNextCue (cue);

                if (auto* item = findItemForCue (cue))
                    scrollToKeepItemVisible (item);
            }
            break;

        case renameItem:
            if (auto* cue = row.getCue())
                renameCue (*cue);
            break;

        // Works on the whole selection and not on the row passed in, unlike the two cases above.
        case removeItem: deleteSelectedCues(); break;
        case expandAllItem: expandAll(); break;
        case contractAllItem: collapseAll(); break;
        default: break;
    }
}

void CueListUi::renameCue (Cue& cue)
{
    // The cue could be deleted while the dialog is open, so it is reached through a weak reference
    // afterwards. The name goes in as the current one and comes back edited.
    juce::WeakReference<Cue> target (&cue);
    auto name = cue.getDisplayName();

    // An empty name gives the cue back its default name.
    if (ProjectDialogs::askName (TRANS ("Rename Cue"), TRANS ("New name:"), name))
        if (auto* renamed = target.get())
            renamed->setName (name);
}

// Takes the place of the tree view's own fill, so the backdrop comes from this class's constant
// and not from the tree view's background colour id.
void CueListUi::paint (juce::Graphics& g)
{
    g.fillAll (background);
}
