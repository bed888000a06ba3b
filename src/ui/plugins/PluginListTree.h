#pragma once

#include "ui/toolkit/lists/FolderItem.h"
#include "ui/toolkit/lists/FolderTree.h"
#include "ui/toolkit/lists/FolderTreeItem.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class DataModule;
class PluginGrid;
class PluginManager;

// The picker's list of every known plug-in that is not hidden, in fixed
// folders by the chosen order (file location, vendor, name, category), as
// text rows or as grids of tiles, narrowed to the names holding the search
// text. A pick never creates a plug-in: it is remembered here and ends the
// modal state of the call-out box the list is shown in; whoever opened the
// box reads the choice afterwards.
// Message thread.
class PluginListTree : public FolderTree,
                       public juce::ChangeListener,
                       public juce::TextEditor::Listener
{
public:
    class PluginListFolder;
    class PluginListItem;
    class ThumbnailListItem;

    PluginListTree (DataModule*, PluginManager&);
    ~PluginListTree() override;

    // Builds every row again; a filter gives one flat alphabetical list.
    void rebuildTree (const juce::String& filter);

    // 0 file locations, 1 vendor, 2 name, 3 category; other values as 0.
    // Both rebuild the whole list without a filter.
    void setSortType (int);
    int getSortType() const noexcept { return sortType; }
    void setThumbnailView (bool);
    bool isThumbnailView() const noexcept { return thumbnailView; }

    // A selected row wins over a tile clicked in one of the grids. The
    // result lives until the next rebuild or clearChoice.
    bool hasChosenPlugin() const;
    const juce::PluginDescription* getChosenPlugin() const;
    void clearChoice();
    void chooseSelectedItem();

    // The folders here are fixed: the user makes and deletes none.
    void addNewFolder (const juce::String&) override {}
    void deleteFolder (FolderItem*, bool) override {}

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    // The search text the list last filtered by as the user typed.
    const juce::String& getSearchText() const noexcept { return searchText; }

    // Ends the modal state of the call-out box around the component.
    static void closeCallOutBox (juce::Component&, int result);

private:
    void addTreeLevel (const juce::KnownPluginList::PluginTree&, juce::TreeViewItem& parent, const juce::String& filter);

    PluginManager& pluginManager;
    int sortType = 0;
    std::unique_ptr<PluginListFolder> root;
    bool thumbnailView = false;
    juce::String searchText;
    // A copy, not a pointer into the grid: the next rebuild deletes the grids.
    std::unique_ptr<juce::PluginDescription> thumbnailChoice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginListTree)
};

// A vendor, category or location folder: no menu, no sub-folders of the user's.
class PluginListTree::PluginListFolder : public FolderItem
{
public:
    explicit PluginListFolder (const juce::String& name);

    FolderItem* addSubFolder (const juce::String&) override { return nullptr; }
    int getItemHeight() const override { return 22; }
    void paintItem (juce::Graphics&, int width, int height) override;

    static constexpr juce::uint32 rowColour = 0xff9eb2c9;
    static constexpr juce::uint32 selectedRowColour = 0xffb9c8d8;
    static constexpr juce::uint32 lineColour = 0xff5c6876;
};

// One plug-in as a line of text; a click picks it.
class PluginListTree::PluginListItem : public FolderTreeItem
{
public:
    explicit PluginListItem (const juce::PluginDescription&);

    const juce::PluginDescription& getDescription() const noexcept { return description; }
    void pickPlugin();

    bool mightContainSubItems() override { return false; }
    bool canBeSelected() const override { return true; }
    int getItemHeight() const override { return 20; }
    juce::String getUniqueName() const override { return description.descriptiveName; }
    void paintItem (juce::Graphics&, int width, int height) override;
    void itemClicked (const juce::MouseEvent&) override;

private:
    const juce::PluginDescription description;
};

// The plug-ins directly inside one folder as one grid of tiles.
class PluginListTree::ThumbnailListItem : public FolderTreeItem,
                                          public juce::ComponentListener
{
public:
    ThumbnailListItem();
    ~ThumbnailListItem() override;

    void addPlugin (const juce::PluginDescription&);
    int getNumPlugins() const noexcept { return plugins.size(); }
    // The grid the tree view made for this row, while it shows.
    PluginGrid* getGrid() const noexcept;

    static constexpr int cellSize = 120;

    bool mightContainSubItems() override { return false; }
    bool canBeSelected() const override { return false; }
    int getItemHeight() const override;
    juce::String getUniqueName() const override { return "thumbnails"; }
    void paintItem (juce::Graphics&, int, int) override {}
    std::unique_ptr<juce::Component> createItemComponent() override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

private:
    int heightFor (const PluginGrid&) const;

    juce::Array<juce::PluginDescription> plugins;
    juce::Component::SafePointer<juce::Component> grid;
    int storedHeight = 200;
};
