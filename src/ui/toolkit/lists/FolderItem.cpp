/*
 * Implements the folders of the tree: they paint their row, take drops, offer a rename and delete
 * menu, and save and load themselves recursively. Drags and loading both move items through
 * itemsDropped, which hands an item from its old parent to this folder. Content items are not
 * created here: loading finds them by unique name among those already in the tree. Drops, new
 * folders and renames are reported to the FolderTree through foldersEdited, while loading is not.
 */
#include "ui/toolkit/lists/FolderItem.h"

#include "ui/toolkit/lists/FolderTree.h"
#include "ui/toolkit/windows/NameDialog.h"
#include "ui/toolkit/looks/ReadableInk.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
const juce::Identifier idKey ("ID"), idIntKey ("idInt"), nameKey ("name"), contentTypeKey ("contentType");

// The open (pointing down) and closed (pointing right) marks, 14 x 12 with
// transparency, drawn once and then kept in the image cache.
juce::Image folderMark (bool open)
{
    // One fixed key per mark; with a shared key the second mark asked for would come back as the
    // first.
    const juce::int64 hash = open ? 0x4b73466f4f70656eLL : 0x4b73466f436c6f73LL;
    auto image = juce::ImageCache::getFromHashCode (hash);

    if (image.isValid())
        return image;

    image = juce::Image (juce::Image::ARGB, 14, 12, true);
    juce::Graphics g (image);
    juce::Path triangle;

    if (open)
        triangle.addTriangle (1.0f, 2.0f, 13.0f, 2.0f, 7.0f, 10.0f);
    else
        triangle.addTriangle (3.0f, 0.0f, 11.0f, 6.0f, 3.0f, 12.0f);

    g.setColour (juce::Colours::black);
    g.fillPath (triangle);
    juce::ImageCache::addImageToCache (image, hash);
    return image;
}
}

// Names may repeat, so a random number tells folders apart. Loading replaces it with the stored
// one.
FolderItem::FolderItem (const juce::String& folderName)
    : name (folderName),
      idInt (juce::Random::getSystemRandom().nextInt())
{
}

juce::String FolderItem::getUniqueName() const
{
    // A folder "Live" with number 42 gives "Live-42". Renaming changes this string, but idInt
    // stays.
    return name + "-" + juce::String (idInt);
}

juce::var FolderItem::getDragSourceDescription()
{
    // itemDropped does not read this text; it takes the tree's selection instead.
    return "ListFolder" + juce::String (idInt);
}

void FolderItem::paintItem (juce::Graphics& g, int width, int height)
{
    const auto background = isSelected() ? UiColours::selection : UiColours::itemBackground;
    g.fillAll (background);
    g.setColour (ReadableInk::on (background));
    // A long name ends in an ellipsis inside the row, not past its edge.
    g.drawText (name, 23, 0, juce::jmax (0, width - 23 - 2), height, juce::Justification::centredLeft, true);
    // Must follow setColour, since the mark is filled with the current colour.
    paintOpenCloseMark (g);
}

void FolderItem::paintOpenCloseMark (juce::Graphics& g) const
{
    // The marks are shapes in their alpha; they take the same ink as the name.
    if (isOpen())
        g.drawImageTransformed (folderMark (true), juce::AffineTransform::translation (4.0f, 4.0f), true);
    else
        g.drawImageTransformed (folderMark (false), juce::AffineTransform::translation (4.0f, 5.0f), true);
}

void FolderItem::itemClicked (const juce::MouseEvent& e)
{
    // The left 20 pixels hold the mark, and the name starts at 23, so a left click here toggles
    // the folder and goes no further.
    if (e.mods.isLeftButtonDown() && e.x < 20)
    {
        setOpen (! isOpen());
        return;
    }

    if (! e.mods.isPopupMenu() || contextMenuDisabled)
        return;

    juce::PopupMenu menu;
    menu.addItem (1, TRANS ("Rename Folder"));
    menu.addItem (2, TRANS ("Delete Folder And Content"));

    // The folder may go while the menu is open.
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [safeThis = juce::WeakReference<FolderItem> (this)] (int result)
                        {
                            if (auto* folder = safeThis.get())
                            {
                                if (result == 1)
                                    folder->renameFolder();
                                else if (result == 2)
                                    folder->deleteThisFolder();
                            }
                        });
}

void FolderItem::itemDropped (const juce::DragAndDropTarget::SourceDetails&, int insertIndex)
{
    auto* tree = getOwnerView();

    // A folder that is itself selected would be both the target and part of what moves, so the
    // drop is ignored.
    if (tree == nullptr || tree->getNumSelectedItems() == 0 || isSelected())
        return;

    if (auto* parent = getParentItem(); parent != nullptr && parent->isSelected())
        return;

    // The selection is copied first, because taking items out of the tree changes what
    // getSelectedItem returns for an index.
    juce::Array<juce::TreeViewItem*> selection;

    for (int i = 0; i < tree->getNumSelectedItems(); ++i)
        selection.add (tree->getSelectedItem (i));

    itemsDropped (selection, insertIndex);

    if (auto* folders = dynamic_cast<FolderTree*> (tree))
        folders->foldersEdited();
}

FolderItem* FolderItem::addSubFolder (const juce::String& folderName)
{
    // The parent item owns the new folder from addSubItem on; the returned pointer is only for
    // use, not for deleting.
    auto* folder = new FolderItem (folderName);
    addSubItem (folder);
    return folder;
}

void FolderItem::deleteThisFolder()
{
    // The tree does the deleting, and true tells it to ask first. Outside a FolderTree nothing
    // happens.
    if (auto* tree = dynamic_cast<FolderTree*> (getOwnerView()))
        tree->deleteFolder (this, true);
}

// Walks from this folder up to the root, so it is true when the candidate is this folder or one of
// its ancestors.
bool FolderItem::isInsideOrIs (const juce::TreeViewItem* candidate) const
{
    for (const juce::TreeViewItem* item = this; item != nullptr; item = item->getParentItem())
        if (item == candidate)
            return true;

    return false;
}

// Moves the items here without deleting them; a negative index appends. With A, B, C, D in this
// folder, dropping A and C at 3 first lowers the index to 2 and gives B, C, A, D; C then goes the
// same way, and the result is B, A, C, D.
void FolderItem::itemsDropped (const juce::Array<juce::TreeViewItem*>& items, int insertIndex)
{
    if (items.isEmpty())
        return;

    auto* tree = dynamic_cast<FolderTree*> (getOwnerView());

    // The insert index counts this folder's items as they were before the
    // drop; the moved items follow one another from there, in their order.
    auto destination = insertIndex;

    for (auto* item : items)
    {
        // A folder moved into itself or one of its own descendants would be
        // cut off from the tree together with everything it holds.
        if (item == nullptr || isInsideOrIs (item))
            continue;

        if (auto* parent = item->getParentItem())
        {
            // An item whose parent moves too stays in that parent and travels with it, which keeps
            // the folder's content together.
            if (items.contains (parent))
                continue;

            const auto index = item->getIndexInParent();

            // Taking an item out from above the insert point moves that point up.
            if (parent == this && index < destination)
                --destination;

            // False detaches the item without deleting it. It has no owner until addSubItem below,
            // so nothing may return in between.
            parent->removeSubItem (index, false);
        }

        // Past the end every item is simply appended.
        const auto appended = destination < 0 || destination > getNumSubItems();
        addSubItem (item, destination);

        if (tree != nullptr)
            tree->itemMoved (item, destination);

        // After an insertion the next item goes behind this one. An append leaves the index alone,
        // so the following items are appended too.
        if (! appended)
            ++destination;
    }
}

void FolderItem::saveToValueTree (juce::ValueTree& tree) const
{
    tree.setProperty (idKey, getUniqueName(), nullptr);
    tree.setProperty (idIntKey, idInt, nullptr);
    tree.setProperty (nameKey, name, nullptr);
    tree.setProperty (contentTypeKey, "folder", nullptr);

    for (int i = 0; i < getNumSubItems(); ++i)
    {
        auto* item = getSubItem (i);

        if (auto* folder = dynamic_cast<FolderItem*> (item))
        {
            juce::ValueTree child ("sub");
            folder->saveToValueTree (child);
            tree.appendChild (child, nullptr);
        }
        else
        {
            // Just the identity of a content item is stored, so it must exist again under the same
            // name before loading.
            const auto uniqueName = item->getUniqueName();
            juce::ValueTree child ("content" + uniqueName);
            child.setProperty (idKey, uniqueName, nullptr);
            child.setProperty (contentTypeKey, "item", nullptr);
            tree.appendChild (child, nullptr);
        }
    }
}

// Adds to what the folder already holds and clears nothing, so loading twice would make the
// subfolders twice. Content items the stored tree does not mention stay where they are.
void FolderItem::loadFromValueTree (const juce::ValueTree& tree, FolderItem* lookupFolder)
{
    name = tree.getProperty (nameKey, "Unknown Folder").toString();
    // Without a stored number the one made by the constructor stays.
    idInt = (int) tree.getProperty (idIntKey, idInt);

    for (const auto& child : tree)
    {
        if (child.getProperty (contentTypeKey).toString() == "folder")
        {
            // The folder starts without a name because the recursive call sets it. The lookup
            // folder is passed on unchanged, so nested folders search the same place.
            if (auto* folder = addSubFolder ({}))
                folder->loadFromValueTree (child, lookupFolder);

            continue;
        }

        // An entry for an item that no longer exists has nothing to move.
        if (lookupFolder == nullptr)
            continue;

        // Appending in stored order rebuilds the order of the content items, even for one that was
        // already in this folder.
        if (auto* item = lookupFolder->findContentItem (child.getProperty (idKey).toString()))
            itemsDropped ({ item }, -1);
    }
}

// Searches depth first and returns the first match. Folders are searched through but never
// returned, even if their own unique name matches.
juce::TreeViewItem* FolderItem::findContentItem (const juce::String& uniqueName)
{
    for (int i = 0; i < getNumSubItems(); ++i)
    {
        auto* item = getSubItem (i);

        if (auto* folder = dynamic_cast<FolderItem*> (item))
        {
            if (auto* found = folder->findContentItem (uniqueName))
                return found;
        }
        else if (item->getUniqueName() == uniqueName)
        {
            return item;
        }
    }

    return nullptr;
}

// True deletes the item as well as removing it, so pointers to it are invalid afterwards. An
// unknown name changes nothing.
void FolderItem::removeContentItem (const juce::String& uniqueName)
{
    if (auto* item = findContentItem (uniqueName))
        if (auto* parent = item->getParentItem())
            parent->removeSubItem (item->getIndexInParent(), true);
}

// A name that is given skips the dialog. The parameter is a copy because it also serves as the
// dialog's text, first as the suggestion and then as the answer.
void FolderItem::createNewFolder (juce::String folderName)
{
    if (folderName.isEmpty())
    {
        folderName = TRANS ("New Folder");

        if (! askForName (TRANS ("New Folder"), TRANS ("Folder Name:"), folderName))
            return;
    }

    // An answer left empty creates no folder and reports no edit.
    if (folderName.isEmpty())
        return;

    addSubFolder (folderName);

    if (auto* tree = dynamic_cast<FolderTree*> (getOwnerView()))
        tree->foldersEdited();
}

void FolderItem::renameFolder()
{
    auto newName = name;

    if (! askForName (TRANS ("Rename Folder"), TRANS ("New name:"), newName))
        return;

    // Compared before the assignment, so that confirming the old name does not count as an edit.
    const auto renamed = name != newName;
    name = newName;

    if (auto* tree = getOwnerView())
        tree->repaint();

    if (auto* tree = dynamic_cast<FolderTree*> (getOwnerView()); tree != nullptr && renamed)
        tree->foldersEdited();
}
