/*
 * Shows the snapshot list as rows under a root folder and passes the user's actions back to the
 * list. Deleting a snapshot goes through the list, and its row is taken out in the listener
 * callback rather than where the deletion was asked for. The options menu and the trigger box
 * outlive the call that opened them, so snapshots and components are held by weak references in
 * between. A changed row counts its flash down as it is painted, while the timer here just keeps
 * the repaints coming.
 */
#include "ui/panels/snapshots/GlobalSnapshotTree.h"

#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "project/ProjectDialogs.h"
#include "ui/panels/snapshots/GlobalSnapshotFilterDialog.h"
#include "ui/panels/snapshots/GlobalSnapshotTriggerEditor.h"
#include "ui/toolkit/lists/FolderItem.h"

namespace
{
// Eight ticks of 100 ms make a flash last about 0.8 seconds. The count matches the flashCount a
// row sets on itself when its snapshot changes.
constexpr int flashTicks = 8;
constexpr int flashIntervalMs = 100;

// Gathers the direct children only; deleteFolder reaches deeper levels by recursion. They are
// collected into arrays first because deleting changes the folder's child list, which would upset
// a loop running over it.
void collectSnapshots (const juce::TreeViewItem& parent, juce::Array<GlobalSnapshot*>& snapshots, juce::Array<FolderItem*>& folders)
{
    for (int i = 0; i < parent.getNumSubItems(); ++i)
    {
        auto* item = parent.getSubItem (i);

        if (auto* folder = dynamic_cast<FolderItem*> (item))
            folders.add (folder);
        else if (auto* row = dynamic_cast<GlobalSnapshotTree::GlobalSnapshotTreeItem*> (item))
            if (auto* snapshot = row->getSnapshot())
                snapshots.add (snapshot);
    }
}
} // namespace

GlobalSnapshotTree::GlobalSnapshotTree (DataModule* data)
    : snapshotList (data->getGlobalSnapshotList()),
      dataModule (data),
      rootFolder (std::make_unique<FolderItem> ("root"))
{
    setName ("snapshotTree");
    setRootItem (rootFolder.get());

    if (snapshotList != nullptr)
        snapshotList->addListener (this);

    filterDialog = std::make_unique<GlobalSnapshotFilterDialog> (data);
}

GlobalSnapshotTree::~GlobalSnapshotTree()
{
    if (snapshotList != nullptr)
        snapshotList->removeListener (this);

    // The box closes later, on the message loop, when the model may have gone
    // too: its editor lets go of the model now.
    if (auto* box = triggerBox.getComponent())
    {
        for (auto* child : box->getChildren())
            if (auto* editor = dynamic_cast<GlobalSnapshotTriggerEditor*> (child))
                editor->detachFromModel();

        // Dismissing is asynchronous, so the box and its editor can outlive this tree by a moment.
        box->dismiss();
    }

    // A TreeView does not own its root item, so it has to let go of it before rootFolder is
    // destroyed.
    setRootItem (nullptr);
    copiedFilterSource = nullptr;
    filterDialog.reset();
    rootFolder.reset();
    stopTimer();
}

GlobalSnapshot* GlobalSnapshotTree::getSelectedSnapshot (int index) const
{
    auto* row = dynamic_cast<GlobalSnapshotTreeItem*> (getSelectedItem (index));
    return row != nullptr ? row->getSnapshot() : nullptr;
}

void GlobalSnapshotTree::updateSelectedSnapshot()
{
    if (auto* snapshot = getSelectedSnapshot (0))
        snapshot->capture();
}

void GlobalSnapshotTree::recallSelectedSnapshot()
{
    if (auto* snapshot = getSelectedSnapshot (0))
        snapshotList->recallSnapshot (snapshot);
}

void GlobalSnapshotTree::renameSelectedSnapshot()
{
    if (auto* snapshot = getSelectedSnapshot (0))
        snapshotList->showRenameDialog (snapshot, {});
}

void GlobalSnapshotTree::deleteSelectedSnapshots()
{
    const auto count = getNumSelectedItems();

    if (count == 0 || snapshotList == nullptr)
        return;

    if (dynamic_cast<GlobalSnapshotTreeItem*> (getSelectedItem (0)) != nullptr
        && ! ProjectDialogs::confirm ("Delete Global Snapshot", "Do you want to delete the selected snapshots?"))
        return;

    // Weak references: the rows go one by one as their snapshots are removed.
    juce::Array<juce::WeakReference<GlobalSnapshot>> doomed;

    // The whole selection is read before anything is removed, because each row that disappears
    // shifts the indices of the selected items. Folders give null here and are passed over.
    for (int i = 0; i < count; ++i)
        if (auto* snapshot = getSelectedSnapshot (i))
            doomed.add (snapshot);

    for (auto& snapshot : doomed)
        if (snapshot != nullptr)
            snapshotList->removeSnapshot (snapshot.get());
}

juce::PopupMenu GlobalSnapshotTree::createSnapshotMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (renameItem, "Rename Snapshot");
    menu.addItem (copyFilterItem, "Copy Snapshot Filter");
    // Paste is greyed out until a filter has been copied, and again once the snapshot it was
    // copied from is gone.
    menu.addItem (pasteFilterItem, "Paste Snapshot Filter", copiedFilterSource != nullptr);
    menu.addItem (updateItem, "Update Snapshot");
    menu.addItem (recallItem, "Recall Snapshot");
    menu.addItem (deleteItem, "Delete Snapshot");
    return menu;
}

void GlobalSnapshotTree::snapshotMenuItemChosen (int itemId, GlobalSnapshot* snapshot)
{
    if (snapshot == nullptr || snapshotList == nullptr)
        return;

    switch (itemId)
    {
        case renameItem: snapshotList->showRenameDialog (snapshot, {}); break;
        // Copying only remembers the snapshot. Its filter is read at the time of pasting, so
        // changes made to the source in between are pasted too.
        case copyFilterItem: copiedFilterSource = snapshot; break;

        case pasteFilterItem:
            // Checked again, as the source may have gone since the menu was built.
            if (auto* source = copiedFilterSource.get())
                snapshot->getFilter().copyFrom (source->getFilter());
            break;

        case updateItem: snapshot->capture(); break;
        case recallItem: snapshotList->recallSnapshot (snapshot); break;

        case deleteItem:
            if (ProjectDialogs::confirm ("Delete Global Snapshot", "Do you want to delete the snapshot " + snapshot->getName() + "?"))
                snapshotList->removeSnapshot (snapshot);
            break;

        default: break;
    }
}

void GlobalSnapshotTree::showSnapshotMenu (juce::Component* anchor, GlobalSnapshot* snapshot)
{
    juce::Component::SafePointer<GlobalSnapshotTree> self (this);
    juce::WeakReference<GlobalSnapshot> target (snapshot);
    // The choice arrives later on the message loop, when the tree or the snapshot may no longer
    // exist; in either case it is dropped.
    createSnapshotMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (anchor), [self, target] (int itemId) {
        if (self != nullptr && target != nullptr)
            self->snapshotMenuItemChosen (itemId, target.get());
    });
}

void GlobalSnapshotTree::showFilterEditor (GlobalSnapshot* snapshot)
{
    auto& dialog = *filterDialog;
    dialog.getEditor().setSnapshot (snapshot);
    dialog.showOnDesktop();

    const auto treeArea = getScreenBounds();
    // The dialog goes to the left of the tree if it fits there. With the tree at 300 and a dialog
    // 460 wide, x would be -160, so it moves to the tree's right edge instead.
    auto x = treeArea.getX() - dialog.getWidth();

    if (x < 10)
        x = treeArea.getRight();

    auto y = treeArea.getY();

    // Moves the dialog up when it would run past the bottom: at y 700 with a height of 530 and a
    // user area 1040 high, y becomes 510.
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        if (y + dialog.getHeight() > display->userArea.getHeight())
            y = display->userArea.getHeight() - dialog.getHeight();

    dialog.setTopLeftPosition (x, y);
    dialog.setAlwaysOnTop (true);
    dialog.toFront (true);
}

void GlobalSnapshotTree::showTriggerEditor (juce::Component* anchor, GlobalSnapshot* snapshot)
{
    if (snapshot == nullptr)
        return;

    const auto anchorArea = anchor != nullptr ? anchor->getScreenBounds() : getScreenBounds();
    // The target takes its height from the anchor but spans the tree's full width, so the box
    // points at the whole row and opens beside the tree, not over the button.
    const juce::Rectangle<int> target (getScreenX(), anchorArea.getY(), getWidth(), anchorArea.getHeight());
    // With no parent component the box sits on the desktop and takes the target in screen
    // coordinates. It owns the editor and deletes itself when closed, which turns triggerBox null.
    triggerBox = &juce::CallOutBox::launchAsynchronously (std::make_unique<GlobalSnapshotTriggerEditor> (dataModule, snapshot), target, nullptr);
}

// This repaint and the eight from the timer make nine: eight use up the row's count and the ninth
// draws its normal background. A change in another row during a flash restarts the countdown for
// the whole tree.
void GlobalSnapshotTree::startFlash()
{
    repaint();
    flashCountdown = flashTicks;
    startTimer (flashIntervalMs);
}

void GlobalSnapshotTree::timerCallback()
{
    repaint();

    if (--flashCountdown <= 0)
        stopTimer();
}

GlobalSnapshotTree::GlobalSnapshotTreeItem* GlobalSnapshotTree::findRow (const GlobalSnapshot* snapshot) const
{
    if (snapshot == nullptr)
        return nullptr;

    // The id as text is the same string that a row returns from getUniqueName, so the two must
    // stay in step.
    return dynamic_cast<GlobalSnapshotTreeItem*> (rootFolder->findContentItem (juce::String (snapshot->getId())));
}

//==============================================================================
void GlobalSnapshotTree::addNewFolder (const juce::String& folderName)
{
    rootFolder->createNewFolder (folderName);
}

// Works from the inside out: subfolders first, then the folder's own snapshots, then the folder
// itself. The root folder is never deleted, since the tree needs it to hold its rows.
void GlobalSnapshotTree::deleteFolder (FolderItem* folder, bool askFirst)
{
    if (folder == nullptr || folder == rootFolder.get())
        return;

    if (askFirst && ! ProjectDialogs::confirm ("Delete folder", "Do you want to delete the selected folder and all the snapshots inside?"))
        return;

    juce::Array<GlobalSnapshot*> snapshots;
    juce::Array<FolderItem*> folders;
    collectSnapshots (*folder, snapshots, folders);

    // Passing false means the user is asked once for the outermost folder and not again for each
    // one inside it.
    for (auto* sub : folders)
        deleteFolder (sub, false);

    for (auto* snapshot : snapshots)
        snapshotList->removeSnapshot (snapshot);

    // The folder object is deleted here, so the pointer must not be used after this line.
    if (auto* parent = folder->getParentItem())
        parent->removeSubItem (folder->getIndexInParent(), true);

    foldersEdited();
}

// The folders are saved with the project.
void GlobalSnapshotTree::foldersEdited()
{
    if (auto* project = dataModule != nullptr ? dataModule->getProject() : nullptr)
        project->setChanged();
}

void GlobalSnapshotTree::itemMoved (juce::TreeViewItem* item, int newIndex)
{
    auto* row = dynamic_cast<GlobalSnapshotTreeItem*> (item);

    // A row appended to a folder (a drop on the folder itself, or a project's
    // folders being loaded) says nothing about its place in the list: moving
    // it to the end would reorder the list at every load.
    if (newIndex < 0)
        return;

    // Folders have no place in the snapshot list, so moving one leaves the list's order alone.
    if (row != nullptr && row->getSnapshot() != nullptr)
        snapshotList->moveSnapshot (row->getSnapshot(), newIndex);
}

//==============================================================================
void GlobalSnapshotTree::globalSnapshotAdded (GlobalSnapshot* snapshot)
{
    // A new row goes to the end of the root folder, which takes ownership of it.
    rootFolder->addSubItem (new GlobalSnapshotTreeItem (snapshot, this));
}

// findRow reads the snapshot's id, so the snapshot must still be alive when this is called.
void GlobalSnapshotTree::globalSnapshotRemoved (GlobalSnapshot* snapshot)
{
    if (auto* row = findRow (snapshot))
        if (auto* parent = row->getParentItem())
            parent->removeSubItem (row->getIndexInParent(), true);
}

void GlobalSnapshotTree::globalSnapshotChanged()
{
    repaint();
}

void GlobalSnapshotTree::globalSnapshotsCleared()
{
    // Deletes the user's folders along with the rows.
    rootFolder->clearSubItems();
}
