#pragma once

#include "processors/snapshots/GlobalSnapshotListener.h"
#include "ui/toolkit/lists/FolderTree.h"
#include "ui/toolkit/lists/FolderTreeItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DataModule;
class FolderItem;
class GlobalSnapshot;
class GlobalSnapshotFilterDialog;
class GlobalSnapshotList;
class IconButton;

// One row per global snapshot, in folders of the user's own. It follows the
// list, flashes a row whose snapshot changed, and owns the one filter dialog.
// Each row shows the snapshot's name, a strip of twelve boxes telling which
// aspects a recall restores, and three buttons: filter, MIDI trigger and
// options. The folder arrangement is stored by the project through the root
// folder; a row's unique name is its snapshot's id. Message thread only.
class GlobalSnapshotTree : public FolderTree,
                           public GlobalSnapshotListener,
                           private juce::Timer
{
public:
    class GlobalSnapshotTreeItem : public FolderTreeItem,
                                   public juce::ChangeListener
    {
    public:
        class GlobalSnapItemContent : public juce::Component,
                                      public juce::Button::Listener
        {
        public:
            GlobalSnapItemContent (GlobalSnapshot*, GlobalSnapshotTree*);
            ~GlobalSnapItemContent() override;

            void resized() override;
            void buttonClicked (juce::Button*) override;

            std::unique_ptr<IconButton> filterButton, optionsButton, midiButton;

        private:
            juce::WeakReference<GlobalSnapshot> snapshot;
            GlobalSnapshotTree* ownerTree;
        };

        GlobalSnapshotTreeItem (GlobalSnapshot*, GlobalSnapshotTree*);
        ~GlobalSnapshotTreeItem() override;

        GlobalSnapshot* getSnapshot() const noexcept { return snapshot.get(); }

        void paintItem (juce::Graphics&, int width, int height) override;
        void itemDoubleClicked (const juce::MouseEvent&) override;
        juce::var getDragSourceDescription() override { return "GlobalSnapshotTreeItem"; }
        juce::String getUniqueName() const override;
        int getItemHeight() const override { return rowHeight; }
        bool mightContainSubItems() override { return false; }
        std::unique_ptr<juce::Component> createItemComponent() override;
        void changeListenerCallback (juce::ChangeBroadcaster*) override;

        // The aspect box i (0 to 11) of a row of that size.
        static juce::Rectangle<int> getAspectBox (int index, int width, int height);
        // 0 recalled, 1 partly recalled, 2 not recalled.
        int getAspectState (int index) const;

        static constexpr int rowHeight = 36;
        int flashCount = 0;

    private:
        juce::WeakReference<GlobalSnapshot> snapshot;
        GlobalSnapshotTree* ownerTree;
    };

    explicit GlobalSnapshotTree (DataModule*);
    ~GlobalSnapshotTree() override;

    // The snapshot of the index-th selected row; null for a folder or a row
    // whose snapshot is gone.
    GlobalSnapshot* getSelectedSnapshot (int index) const;
    void updateSelectedSnapshot();
    void recallSelectedSnapshot();
    void renameSelectedSnapshot();
    void deleteSelectedSnapshots();

    // The row's options menu and what its items do.
    enum SnapshotMenuIds
    {
        renameItem = 1,
        copyFilterItem,
        pasteFilterItem,
        updateItem,
        recallItem,
        deleteItem
    };
    juce::PopupMenu createSnapshotMenu() const;
    void snapshotMenuItemChosen (int itemId, GlobalSnapshot*);
    void showSnapshotMenu (juce::Component* anchor, GlobalSnapshot*);
    void showFilterEditor (GlobalSnapshot*);
    void showTriggerEditor (juce::Component* anchor, GlobalSnapshot*);
    void startFlash();

    // The row of the snapshot at any depth, or null.
    GlobalSnapshotTreeItem* findRow (const GlobalSnapshot*) const;

    FolderItem& getRootFolder() noexcept { return *rootFolder; }
    GlobalSnapshotFilterDialog& getFilterDialog() noexcept { return *filterDialog; }
    bool isFlashing() const { return isTimerRunning(); }

    // FolderTree
    void addNewFolder (const juce::String& folderName) override;
    void deleteFolder (FolderItem*, bool askFirst) override;
    void itemMoved (juce::TreeViewItem*, int newIndex) override;
    void foldersEdited() override;

    // GlobalSnapshotListener
    void globalSnapshotAdded (GlobalSnapshot*) override;
    void globalSnapshotRemoved (GlobalSnapshot*) override;
    void globalSnapshotChanged() override;
    void globalSnapshotsCleared() override;
    void globalSnapshotRecalled (GlobalSnapshot*, int) override {}

private:
    void timerCallback() override;

    GlobalSnapshotList* snapshotList;
    DataModule* dataModule;
    std::unique_ptr<FolderItem> rootFolder;
    std::unique_ptr<GlobalSnapshotFilterDialog> filterDialog;
    juce::WeakReference<GlobalSnapshot> copiedFilterSource;
    int flashCountdown = 0;
    juce::Component::SafePointer<juce::CallOutBox> triggerBox;

    JUCE_DECLARE_NON_COPYABLE (GlobalSnapshotTree)
};
