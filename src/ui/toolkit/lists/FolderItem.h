#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One of the user's folders in a FolderTree. It accepts every drag: a drop on
// it moves the tree's selection into it.
//
// Stored form (on a value tree whose type the caller picks): "ID" (unique
// name, never read back), "idInt", "name", "contentType" = "folder"; then one
// child per sub-item: "sub" for a folder (recursive), "content" + unique name
// for a content item with "ID" and "contentType" = "item".
class FolderItem : public juce::TreeViewItem
{
public:
    explicit FolderItem (const juce::String& name);

    juce::String name;
    int idInt;
    bool contextMenuDisabled = false;

    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override;
    void paintItem (juce::Graphics&, int width, int height) override;
    void itemClicked (const juce::MouseEvent&) override;
    juce::var getDragSourceDescription() override;
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override { return true; }
    void itemDropped (const juce::DragAndDropTarget::SourceDetails&, int insertIndex) override;

    virtual FolderItem* addSubFolder (const juce::String& folderName);
    virtual void deleteThisFolder();
    virtual void itemsDropped (const juce::Array<juce::TreeViewItem*>& items, int insertIndex);

    void saveToValueTree (juce::ValueTree&) const;
    void loadFromValueTree (const juce::ValueTree&, FolderItem* lookupFolder);
    juce::TreeViewItem* findContentItem (const juce::String& uniqueName);
    void removeContentItem (const juce::String& uniqueName);
    void createNewFolder (juce::String folderName);
    void renameFolder();

protected:
    // The open or closed mark at the row's left, in the current colour.
    void paintOpenCloseMark (juce::Graphics&) const;

private:
    bool isInsideOrIs (const juce::TreeViewItem* candidate) const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FolderItem)
};
