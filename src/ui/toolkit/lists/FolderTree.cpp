/*
 * Sets up a multi-select view with a hidden root and passes loading and saving on to that root,
 * doing nothing if it is not a FolderItem.
 */
#include "ui/toolkit/lists/FolderTree.h"

#include "ui/toolkit/lists/FolderItem.h"

FolderTree::FolderTree() : juce::TreeView (juce::String())
{
    setMultiSelectEnabled (true);
    setRootItemVisible (false);
    setOpenCloseButtonsVisible (false);
    setIndentSize (10);
}

void FolderTree::itemMoved (juce::TreeViewItem*, int)
{
}

void FolderTree::loadFolders (const juce::ValueTree& tree)
{
    // The root is also the lookup folder, so the content items must be in the tree before this
    // call.
    if (auto* root = dynamic_cast<FolderItem*> (getRootItem()))
        root->loadFromValueTree (tree, root);
}

void FolderTree::saveFolders (juce::ValueTree& tree)
{
    if (auto* root = dynamic_cast<FolderItem*> (getRootItem()))
        root->saveToValueTree (tree);
}
