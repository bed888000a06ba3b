/*
 * Finds, adds, removes and selects rows by processor, and handles folders, drops and the
 * empty-space menu. Most of it rests on findItem, which searches the whole tree, so a row can sit
 * in a folder or under a chain and still be reached. Deleting a plug-in or moving a chain is asked
 * of the data module first, and the rows follow from the reports that come back.
 */
#include "ui/plugins/PluginNavigatorList.h"

#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/pluginSelection.h"
#include "project/DataModule.h"
#include "ui/plugins/PluginWindowManager.h"

namespace
{
// Depth first: a row is tested before the rows below it, and processors are compared by address.
// Null is turned away earlier, in findItem.
PluginNavigatorList::PluginNavigatorItem* findIn (juce::TreeViewItem& parent, const KsProcessorBase* processor)
{
    for (int i = 0; i < parent.getNumSubItems(); ++i)
    {
        auto* sub = parent.getSubItem (i);

        if (auto* item = dynamic_cast<PluginNavigatorList::PluginNavigatorItem*> (sub); item != nullptr && item->getProcessor() == processor)
            return item;

        if (auto* found = findIn (*sub, processor))
            return found;
    }

    return nullptr;
}
} // namespace

PluginNavigatorList::PluginNavigatorList (PluginWindowManager& manager, DataModule& data)
    : windowManager (manager), dataModule (data),
      rootFolder (std::make_unique<PluginNavigatorFolder> ("PluginNavigatorList", data))
{
    setName ("list");
    rootFolder->contextMenuDisabled = true;
    rootFolder->setLinesDrawnForSubItems (false);
    setRootItem (rootFolder.get());
    rootFolder->setOpen (true);
    setColour (juce::TreeView::backgroundColourId, juce::Colours::transparentBlack);

    // Presses where no row is reach the list through its viewport.
    getViewport()->addMouseListener (this, true);
    windowManager.getSelection().addChangeListener (this);
}

PluginNavigatorList::~PluginNavigatorList()
{
    windowManager.getSelection().removeChangeListener (this);

    if (auto* viewport = getViewport())
        viewport->removeMouseListener (this);

    // The tree view holds a plain pointer to its root and does not own it. It has to let go before
    // the folder is freed, because its own destructor runs later and would touch a deleted item.
    setRootItem (nullptr);
    rootFolder.reset();
}

void PluginNavigatorList::addProcessorItem (std::shared_ptr<KsProcessorBase> processor)
{
    // One row per processor: the panel listens to two sources, and a repeated report stops here.
    if (processor == nullptr || findItem (processor.get()) != nullptr)
        return;

    // The parent that receives the row through addSubItem owns it from then on.
    auto* item = new PluginNavigatorItem (processor, windowManager);
    auto* plugin = dynamic_cast<PluginContainer*> (processor.get());

    if (plugin != nullptr && plugin->isInsideChain())
    {
        // If the chain has no row, the plug-in falls through to the end of the top level;
        // takeInMovedPlugins can bring it under its chain later.
        if (auto* chainItem = findItem (plugin->getOwnerChain()))
        {
            chainItem->addSubItem (item);
            chainItem->setOpen (true);
            return;
        }
    }

    // Chains stand above every free plug-in and folder: a new chain goes
    // after the last chain row.
    auto index = -1;

    if (dynamic_cast<ProcessorChain*> (processor.get()) != nullptr)
    {
        // With the rows chain, chain, plug-in, folder this ends at 2; with no chain it stays 0,
        // the top. Other processors keep -1, which appends.
        index = 0;

        for (int i = 0; i < rootFolder->getNumSubItems(); ++i)
            if (auto* row = dynamic_cast<PluginNavigatorItem*> (rootFolder->getSubItem (i)); row != nullptr && row->getChain() != nullptr)
                index = i + 1;
    }

    rootFolder->addSubItem (item, index);
}

PluginNavigatorList::PluginNavigatorItem* PluginNavigatorList::findItem (const KsProcessorBase* processor) const
{
    return processor != nullptr ? findIn (*rootFolder, processor) : nullptr;
}

void PluginNavigatorList::removeProcessorItem (const KsProcessorBase* processor)
{
    // Deleting a row also deletes the rows below it and drops its share of the processor, so the
    // pointer must not be used after this.
    if (auto* item = findItem (processor))
        if (auto* parent = item->getParentItem())
            parent->removeSubItem (item->getIndexInParent(), true);
}

void PluginNavigatorList::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Clearing first covers a selected processor that has no row, and no selection at all. The new
    // selection is set without notification, so that mirroring it is not taken for a choice made
    // in the tree.
    clearSelectedItems();

    if (auto* selected = windowManager.getSelectedProcessor())
        if (auto* item = findItem (selected))
            item->setSelected (true, true, juce::dontSendNotification);
}

//==============================================================================
juce::PopupMenu PluginNavigatorList::createListMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (addNewChainItem, juce::translate ("Add New Chain"));
    menu.addItem (addNewPluginItem, juce::translate ("Add New Plugin"));
    return menu;
}

void PluginNavigatorList::handleListMenuResult (int result)
{
    // A dismissed menu gives 0, which matches neither entry. The callback is tested because
    // calling an empty std::function throws.
    if (result == addNewChainItem)
        dataModule.getAudioCore()->getChainManager()->addNewChain();
    else if (result == addNewPluginItem && addNewPlugin)
        addNewPlugin (this);
}

// The event may come from a component inside the viewport, so its position is converted to the
// list's coordinates before the row is looked up. Only the height counts: a press beside a row
// still belongs to that row.
void PluginNavigatorList::mouseDown (const juce::MouseEvent& e)
{
    // A row has menus of its own (the processor's).
    if (! e.mods.isRightButtonDown() || getItemAt (e.getEventRelativeTo (this).getPosition().y) != nullptr)
        return;

    // The menu outlives this call, and the list may be deleted before an entry is picked; the safe
    // pointer is then null.
    createListMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                                    [safeThis = juce::Component::SafePointer<PluginNavigatorList> (this)] (int result)
                                    {
                                        if (safeThis != nullptr)
                                            safeThis->handleListMenuResult (result);
                                    });
}

//==============================================================================
void PluginNavigatorList::addNewFolder (const juce::String& folderName)
{
    rootFolder->createNewFolder (folderName);
}

// Empties the folder from the front, going into subfolders by recursion with askFirst false, so
// the user is asked once for the whole branch. Null and the root folder are refused.
void PluginNavigatorList::deleteFolder (FolderItem* folder, bool askFirst)
{
    if (folder == nullptr || folder == rootFolder.get())
        return;

    if (askFirst
        && ! juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, juce::translate ("Delete Folder"),
                                                 juce::translate ("Do you want to remove the selected folder and all the plugins inside it?")))
        return;

    // Each removal deletes its row at once (processorRemoved), so the folder
    // shortens by one every step.
    while (folder->getNumSubItems() > 0)
    {
        // The count shows whether the row went. The pointer below cannot, since the removal may
        // already have deleted what it points to.
        const auto before = folder->getNumSubItems();
        auto* first = folder->getSubItem (0);

        if (auto* sub = dynamic_cast<FolderItem*> (first))
            deleteFolder (sub, false);
        else if (auto* item = dynamic_cast<PluginNavigatorItem*> (first); item != nullptr && item->getPlugin() != nullptr)
            dataModule.removePlugin (item->getPlugin(), false);

        // A row the removal left in place goes anyway: the loop must end.
        if (folder->getNumSubItems() == before)
            folder->removeSubItem (0, true);
    }

    // This comes last because it deletes the folder itself. In a nested call it is also what
    // shortens the outer folder.
    if (auto* parent = folder->getParentItem())
        parent->removeSubItem (folder->getIndexInParent(), true);
}

//==============================================================================
PluginNavigatorList::PluginNavigatorFolder::PluginNavigatorFolder (const juce::String& folderName, DataModule& data)
    : FolderItem (folderName), dataModule (data)
{
}

FolderItem* PluginNavigatorList::PluginNavigatorFolder::addSubFolder (const juce::String& folderName)
{
    // The same class again, so that drops into nested folders follow the same rules for chains.
    auto* folder = new PluginNavigatorFolder (folderName, dataModule);
    addSubItem (folder);
    return folder;
}

void PluginNavigatorList::PluginNavigatorFolder::itemsDropped (const juce::Array<juce::TreeViewItem*>& items, int insertIndex)
{
    if (items.isEmpty())
        return;

    const auto first = items.getFirst() != nullptr ? items.getFirst()->getIndexInParent() : 0;
    // The old place is that of the first dragged item. A chain dragged from row 0 to insert index
    // 2 gets column 1, as 2 is above 0; one dragged from row 2 to index 0 gets column 0 unchanged.
    const auto b = juce::jmax (0, first);
    juce::Array<juce::TreeViewItem*> others;

    for (auto* item : items)
    {
        auto* row = dynamic_cast<PluginNavigatorItem*> (item);

        if (row != nullptr && row->getChain() != nullptr)
        {
            // A chain moves its column; its row follows when the chains view
            // reports the new order. The insert index counts the dragged row
            // itself, so below its old place the column is one less. Folders
            // are not columns: a chain dropped into one stays where it is.
            if (getParentItem() == nullptr)
                dataModule.refreshChainViews (row->getChain(), insertIndex > b ? insertIndex - 1 : insertIndex);

            continue;
        }

        // A chain's plug-ins stay in their chain.
        if (row != nullptr && dynamic_cast<PluginNavigatorItem*> (item->getParentItem()) != nullptr)
            continue;

        others.add (item);
    }

    // Plug-in rows and folders move as the folder tree moves them: in their
    // order, from the insert point, a folder never into itself.
    FolderItem::itemsDropped (others, insertIndex);
}
