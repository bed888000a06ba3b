#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A content item that lives in the user's folders (a plug-in, a global
// snapshot). Its unique name is its identity in the stored folder format, so
// it must be stable across sessions and unique within one tree.
class FolderTreeItem : public juce::TreeViewItem
{
public:
    // The owning panel asks for a new name of the selected item; items whose
    // name cannot change leave this empty.
    virtual void renameItem() {}
};
