#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class FolderItem;

// The tree in which the user sorts things into folders of their own. The
// subclass creates, owns and deletes the root folder; every other item is
// owned by its parent item.
class FolderTree : public juce::TreeView
{
public:
    FolderTree();

    virtual void addNewFolder (const juce::String& folderName) = 0;
    virtual void deleteFolder (FolderItem* folder, bool askFirst) = 0;
    // Called once for every item a drop or a load moved, with its new index.
    virtual void itemMoved (juce::TreeViewItem* item, int newIndex);

    // The user made, renamed, deleted or filled a folder (not a load).
    virtual void foldersEdited() {}

    void loadFolders (const juce::ValueTree&);
    void saveFolders (juce::ValueTree&);
};
